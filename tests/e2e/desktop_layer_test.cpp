// The parts of the desktop layer that need no display: the key map and the dialog's file filters.
#include <gtest/gtest.h>

#include <SDL.h>

#include <utility>
#include <vector>

#include "shell/desktop/desktop_platform.h"
#include "shell/desktop/gtk_dialogs.h"
#include "shell/key_commands.h"

namespace kalvor::desktop {
namespace {

// Checks the desktop shell's lookups against fixed tables, without opening a window. One test maps
// SDL key codes to virtual-key codes, with 0 for a key that has no command. The other builds the
// dialog's filters and asks each about bare names, so no such file has to exist.
TEST(VirtualKeyOf, GivesTheCommandKeysTheirCodesAndOtherKeysNone) {
  const std::vector<std::pair<SDL_Keycode, uint32_t>> cases = {
      {SDLK_SPACE, 0x20},   {SDLK_TAB, 0x09},     {SDLK_ESCAPE, 0x1B}, {SDLK_F1, 0x70},      {SDLK_F2, 0x71},
      {SDLK_F3, 0x72},      {SDLK_F4, 0x73},      {SDLK_F5, 0x74},     {SDLK_F6, 0x75},      {SDLK_F7, 0x76},
      {SDLK_KP_PLUS, 0x6B}, {SDLK_KP_MINUS, 0x6D},
      // Keys without a command, some of them next to one: no code of the table.
      {SDLK_PLUS, 0},       {SDLK_MINUS, 0},      {SDLK_EQUALS, 0},    {SDLK_F8, 0},         {SDLK_UP, 0},
      {SDLK_RETURN, 0},     {SDLK_KP_ENTER, 0},   {SDLK_a, 0},         {SDLK_q, 0},
  };
  // SDLK_KP_PLUS must give 0x6B but SDLK_PLUS 0, so a map that treats both plus keys alike fails
  // here.
  for (const auto& [key, code] : cases) EXPECT_EQ(VirtualKeyOf(key), code) << SDL_GetKeyName(key);
}

// GTK skips a filter rule whose needed fields are not flagged in contains, so only rules on the
// display name can match.
bool Accepts(GtkFileFilter* filter, const char* name) {
  GtkFileFilterInfo info{};
  info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
  info.display_name = name;
  return gtk_file_filter_filter(filter, &info) != FALSE;
}

TEST(FileFilters, ModelFiltersTakeTheExtensionsInAnyCaseAndAllFilesTakesEverything) {
  GtkFileFilter* models = NewModelFilter();
  GtkFileFilter* only3ds = New3dsFilter();
  GtkFileFilter* all = NewAllFilesFilter();
  // New filters carry a floating reference; sinking it makes the test their owner, so the unref at
  // the end releases them.
  for (GtkFileFilter* f : {models, only3ds, all}) g_object_ref_sink(f);
  EXPECT_STREQ(gtk_file_filter_get_name(models), "Models (*.3ds, *.obj, *.stl, *.ply, *.gltf, *.glb)");
  EXPECT_STREQ(gtk_file_filter_get_name(only3ds), "3ds objects (*.3ds)");
  EXPECT_STREQ(gtk_file_filter_get_name(all), "All files (*.*)");

  struct Case {
    const char* name;
    bool model, is3ds;
  };
  // torus3ds and torus.3ds.bak are refused because the extension needs its dot and must end the
  // name; mixed.3Ds catches patterns written only in all-lower and all-upper case.
  const Case cases[] = {
      {"torus.3ds", true, true},       {"JEEP.3DS", true, true},      {"mixed.3Ds", true, true},
      {"a.b.3dS", true, true},         {"torus.obj", true, false},    {"SCAN.STL", true, false},
      {"bunny.Ply", true, false},      {"scene.gltf", true, false},   {"scene.GLB", true, false},
      {"torus.3ds.bak", false, false}, {"scene.bin", false, false},   {"torus3ds", false, false},
      {"README", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Accepts(models, c.name), c.model) << c.name;
    EXPECT_EQ(Accepts(only3ds, c.name), c.is3ds) << c.name;
    EXPECT_TRUE(Accepts(all, c.name)) << c.name;
  }
  for (GtkFileFilter* f : {models, only3ds, all}) g_object_unref(f);
}

}  // namespace
}  // namespace kalvor::desktop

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

TEST(VirtualKeyOf, GivesTheCommandKeysTheirCodesAndOtherKeysNone) {
  const std::vector<std::pair<SDL_Keycode, uint32_t>> cases = {
      {SDLK_SPACE, 0x20},   {SDLK_TAB, 0x09},     {SDLK_ESCAPE, 0x1B}, {SDLK_F1, 0x70},      {SDLK_F2, 0x71},
      {SDLK_F3, 0x72},      {SDLK_F4, 0x73},      {SDLK_F5, 0x74},     {SDLK_F6, 0x75},      {SDLK_F7, 0x76},
      {SDLK_KP_PLUS, 0x6B}, {SDLK_KP_MINUS, 0x6D},
      // Keys without a command, some of them next to one: no code of the table.
      {SDLK_PLUS, 0},       {SDLK_MINUS, 0},      {SDLK_EQUALS, 0},    {SDLK_F8, 0},         {SDLK_UP, 0},
      {SDLK_RETURN, 0},     {SDLK_KP_ENTER, 0},   {SDLK_a, 0},         {SDLK_q, 0},
  };
  for (const auto& [key, code] : cases) EXPECT_EQ(VirtualKeyOf(key), code) << SDL_GetKeyName(key);
}

bool Accepts(GtkFileFilter* filter, const char* name) {
  GtkFileFilterInfo info{};
  info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
  info.display_name = name;
  return gtk_file_filter_filter(filter, &info) != FALSE;
}

TEST(FileFilters, ModelFilterTakesTheExtensionInAnyCaseAndAllFilesTakesEverything) {
  GtkFileFilter* models = NewModelFilter();
  GtkFileFilter* all = NewAllFilesFilter();
  g_object_ref_sink(models);
  g_object_ref_sink(all);
  EXPECT_STREQ(gtk_file_filter_get_name(models), "3ds objects (*.3ds)");
  EXPECT_STREQ(gtk_file_filter_get_name(all), "All files (*.*)");

  const std::vector<std::pair<const char*, bool>> cases = {
      {"torus.3ds", true},  {"JEEP.3DS", true},    {"mixed.3Ds", true},  {"a.b.3dS", true},
      {"torus.3ds.bak", false}, {"torus.obj", false}, {"torus3ds", false}, {"README", false},
  };
  for (const auto& [name, isModel] : cases) {
    EXPECT_EQ(Accepts(models, name), isModel) << name;
    EXPECT_TRUE(Accepts(all, name)) << name;
  }
  g_object_unref(all);
  g_object_unref(models);
}

}  // namespace
}  // namespace kalvor::desktop

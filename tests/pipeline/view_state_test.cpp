/*
 * Checks how the mode names are packed into one string and what a newly constructed view starts
 * with.
 */
#include "pipeline/view_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace kalvor {
namespace {

TEST(ModeNamesTest, FourteenNamesOfThirtySixCharacters) {
  // No terminator may sit between names: strlen would stop there, and name 11 is found only by its
  // offset, 11 x 36 = 396.
  EXPECT_EQ(std::strlen(ModeNames), static_cast<size_t>(ModeCount * ModeNameLength));
  EXPECT_EQ(std::string(ModeNames, ModeNameLength), "Nodes of object                     ");
  EXPECT_EQ(std::string(ModeNames + 11 * ModeNameLength, ModeNameLength), "Textured Line - Env. Mapping        ");
  EXPECT_EQ(std::string(ModeNames + 13 * ModeNameLength, ModeNameLength), "Simple line without z coord. interp.");
}

TEST(ViewStateTest, InitialValues) {
  ViewState view;
  EXPECT_EQ(view.mode, RenderMode::EnvironmentMappedLine);
  EXPECT_FALSE(view.trail);
  EXPECT_EQ(view.object, ShownObject::LoadedModel);
  EXPECT_EQ(view.scale, 337.0f);
}

}  // namespace
}  // namespace kalvor

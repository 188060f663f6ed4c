#include "settings/scaling_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/settings/local_app_data.h"

namespace {

using qp_test::LocalAppDataTest;
using qp_test::Widen;

class SettingsFileTest : public LocalAppDataTest {
 protected:
  std::filesystem::path IniPath() const { return root_ / "quorbelPDF" / "printing.ini"; }
};

TEST_F(SettingsFileTest, PathLivesUnderLocalAppDataAndItsFolderIsCreated) {
  EXPECT_EQ(SettingsFilePath(), Widen(root_.string()) + u"\\quorbelPDF\\printing.ini");
  EXPECT_TRUE(std::filesystem::is_directory(root_ / "quorbelPDF"));
  EXPECT_FALSE(std::filesystem::exists(IniPath()));  // reading never creates the file
}

TEST_F(SettingsFileTest, LocalAppDataOf259CharactersIsUsableAnd260IsNot) {
  const std::u16string base = Widen(root_.string()) + u"/";
  const std::u16string of259 = base + std::u16string(259 - base.size(), u'a');
  const std::u16string of260 = of259 + u"a";

  qp_test::SetLocalAppData(of259);
  EXPECT_EQ(SettingsFilePath(), of259 + u"\\quorbelPDF\\printing.ini");
  qp_test::SetLocalAppData(of260);
  EXPECT_EQ(SettingsFilePath(), u"");
  qp_test::SetLocalAppData(u"");
  EXPECT_EQ(SettingsFilePath(), u"");
}

TEST_F(SettingsFileTest, WithoutLocalAppDataTheDefaultsFollowFitByDefault) {
  qp_test::UnsetLocalAppData();
  EXPECT_EQ(SettingsFilePath(), u"");
  const ScalingSettings fit = LoadScalingSettings(true);
  EXPECT_EQ(fit.mode, u"fit");
  EXPECT_EQ(fit.percent, u"100");
  EXPECT_EQ(fit.orientation, u"auto");
  EXPECT_EQ(LoadScalingSettings(false).mode, u"actual");
}

TEST_F(SettingsFileTest, MissingFileOrSectionGivesTheDefaults) {
  for (bool withOtherSection : {false, true}) {
    if (withOtherSection) qp_test::WriteBytes(IniPath(), "[Other]\r\nMode=custom\r\nPercent=50\r\n");
    const ScalingSettings settings = LoadScalingSettings(false);
    EXPECT_EQ(settings.mode, u"actual");
    EXPECT_EQ(settings.percent, u"100");
    EXPECT_EQ(settings.orientation, u"auto");
  }
}

struct KeysCase {
  const char* name;
  std::string file;  // the [Scaling] section's lines
  bool fitByDefault;
  std::u16string mode, percent, orientation;
};

void PrintTo(const KeysCase& c, std::ostream* out) { *out << c.name; }

class SettingsKeys : public SettingsFileTest, public ::testing::WithParamInterface<KeysCase> {};

TEST_P(SettingsKeys, EachKeyIsJudgedByItself) {
  const KeysCase& c = GetParam();
  qp_test::WriteBytes(IniPath(), "; saved choices\r\n[Scaling]\r\n" + c.file);
  const ScalingSettings settings = LoadScalingSettings(c.fitByDefault);
  EXPECT_EQ(settings.mode, c.mode);
  EXPECT_EQ(settings.percent, c.percent);
  EXPECT_EQ(settings.orientation, c.orientation);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsKeys,
    ::testing::Values(
        KeysCase{"AllGood", "Mode=custom\r\nPercent=85,5\r\nOrientation=manual\r\n", false, u"custom", u"85,5",
                 u"manual"},
        KeysCase{"BadModeKeepsGoodPercent", "Mode=Fit\r\nPercent=250\r\nOrientation=auto\r\n", false, u"actual",
                 u"250", u"auto"},
        KeysCase{"BadPercentKeepsGoodMode", "Mode=custom\r\nPercent=0.5\r\n", true, u"custom", u"100", u"auto"},
        KeysCase{"PortraitIsManual", "Mode=fit\r\nOrientation=portrait\r\n", false, u"fit", u"100", u"manual"},
        KeysCase{"LandscapeIsManual", "Orientation=landscape\r\n", true, u"fit", u"100", u"manual"},
        KeysCase{"OtherOrientationIsAuto", "Orientation=Manual\r\n", true, u"fit", u"100", u"auto"},
        KeysCase{"ModeWithTrailingTextIsNoMode", "Mode=fitx\r\nPercent=12.345\r\n", true, u"fit", u"100", u"auto"},
        KeysCase{"PercentPastTheLimit", "Mode=actual\r\nPercent=1000.01\r\n", true, u"actual", u"100", u"auto"},
        KeysCase{"PercentWithoutDecimals", "Percent=12.\r\n", true, u"fit", u"100", u"auto"},
        KeysCase{"PercentWithSign", "Percent=+5\r\n", true, u"fit", u"100", u"auto"},
        KeysCase{"EmptyValues", "Mode=\r\nPercent=\r\nOrientation=\r\n", false, u"actual", u"100", u"auto"},
        // Files saved when a typed line break went into the file: they read as they always did.
        KeysCase{"PercentOnAStrayLine", "Mode=custom\r\nPercent=\n55\r\nOrientation=manual\r\n", false, u"custom",
                 u"100", u"manual"},
        KeysCase{"EmptyLineAfterPercent", "Mode=custom\r\nPercent=55\r\n\r\nOrientation=manual\r\n", false,
                 u"custom", u"55", u"manual"},
        // Only the first 31 characters are judged: the tail past them is never seen.
        KeysCase{"PercentCutTo31Characters", "Percent=50" + std::string(29, ' ') + "xyz\r\n", false, u"actual",
                 u"50" + std::u16string(29, u' '), u"auto"}),
    [](const ::testing::TestParamInfo<KeysCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsFileTest, GarbageFileReadsAsDefaults) {
  std::string garbage = "[Scaling\r\n=\r\n\x01\x02\xff\xfe\x00Mode\r\n" + std::string(5000, 'M') + "\r\n";
  garbage.push_back('\0');
  garbage += "Percent==50\r\n[Scaling]]\r\n";
  qp_test::WriteBytes(IniPath(), garbage);
  const ScalingSettings settings = LoadScalingSettings(true);
  EXPECT_EQ(settings.mode, u"fit");
  EXPECT_EQ(settings.percent, u"100");
  EXPECT_EQ(settings.orientation, u"auto");
}

}  // namespace

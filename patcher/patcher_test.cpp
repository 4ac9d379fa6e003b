#include "patcher/patcher.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include <fstream>
#include <functional>
#include <map>

#include "patcher/install_record.h"
#include "patcher/installer_files.h"
#include "platform/common/folder_fixture_for_tests.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "platform/windows_paths.h"

namespace fs = std::filesystem;

namespace {

const std::string kLong = "ケルナミカ！～ポリメト～";
const std::string kShort = "ケルナミカ！";
const std::string kDl = "ケルナミカ！(DL版)";
const std::string kUninst = "アンインストール";
// Ends in the long title, but its last name is not the long title; the trail byte of "ソ" is a
// backslash in Shift-JIS, so a byte-wise split would see the long title alone.
const std::string kOther = "ソ" + kLong;

const std::string kAsk = "サポートツールを使用しますか？";
const std::string kDone = "正常に終了しました。";
const std::string kAlready = "既に適応済みです。";
const std::string kNotInstalled = "「ケルナミカ！～ポリメト～」がインストールされていることをご確認ください。";
const std::string kNoFileInfo = "ファイル情報を取得できませんでした。";
const std::string kWriteFailed = "ファイルの書き込みに失敗しました。";
const std::string kShortIsLink =
    "「ケルナミカ！」フォルダ（またはそのdataフォルダ）がリンクのため、リンク先には手を付けずにそのままにしました。";
const std::string kSetAside =
    "残っていた「ケルナミカ！」フォルダのセーブファイルのうち、同じ名前のものは上書きせず、名前の末尾に「.leftover」を付けて"
    "残しました。";

void WriteText(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Every file and folder under a root, with the files' contents: "nothing changed" means this is equal.
using Snapshot = std::map<std::string, std::string>;
Snapshot Take(const fs::path& root) {
  Snapshot s;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
    std::string rel = fs::relative(e.path(), root).string();
    s[rel] = e.is_directory() ? "<dir>" : ReadFileText(e.path());
  }
  return s;
}

enum class Links { All, Desktop, Menu, None };
enum class Tweak {
  None,
  SecondRun,             // the patcher has already run once, answered Yes
  ShortInTheWay,  // a short-title folder exists, holding save files and an uninstaller
  ShortInTheWayFull,   // the same, with one more file that keeps it from being removed
  OtherFolder,       // the long-title record names a folder whose last name only ends in the long title
  FolderMissing,         // the long-title record names a folder that is not there
  BadLongRecord,       // the long-title record is one byte short
  BadDlRecord,  // the download record's folder field has no terminator
  RecordBlocked,         // the short-title record cannot be written
  LinkBlocked,           // the package edition's new desktop shortcut cannot be written
  DlEngineBlocked,       // the download edition's new engine cannot be written
  ShortIsLink,           // a link to a folder of saves stands at the short-title folder's name
  ShortDataIsLink,       // a short-title folder holds its data folder through a link
};
enum class Expect { Untouched, Upgraded, Custom };

struct Case {
  const char* name;
  bool longRecord, shortRecord, dlRecord, oldDlMissing;
  int answer;
  Links links;
  Tweak tweak;
  std::vector<std::string> messages;
  bool worldUnchanged;
  Expect package, download;
};

class PatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("pim-patcher-" + std::to_string(::getpid()));
    docs_ = root_ / "Documents";
    desktop_ = root_ / "Desktop";
    programs_ = root_ / "applications";
    games_ = root_ / "drive_c" / "Games";
    for (int i = 0; i < 300; ++i) engine_.push_back(uint8_t(i * 31 + 7));
  }
  void TearDown() override {
    platform::ClearDriveRoots();
    fs::remove_all(root_);
  }

  void Reset() {
    fs::remove_all(root_);
    fs::create_directories(docs_ / "KORVELIN");
    fs::create_directories(desktop_);
    fs::create_directories(programs_);
    fs::create_directories(games_);
  }

  // One run of the program on a fresh backend; the messages it showed, in order.
  std::vector<std::string> Run(int answer, int* exitCode = nullptr, bool checkBoxes = true) {
    platform::HeadlessBackend& h = platform::InstallHeadless();
    h.SetKnownFolder(platform::KnownFolder::Documents, docs_);
    h.SetKnownFolder(platform::KnownFolder::Desktop, desktop_);
    h.SetKnownFolder(platform::KnownFolder::Programs, programs_);
    platform::ClearDriveRoots();
    platform::SetDriveRoot('C', root_ / "drive_c");
    h.QueueDialogAnswer(answer);
    int code = RunPatcher(engine_);
    if (exitCode) *exitCode = code;
    std::vector<std::string> texts;
    for (const platform::RecordedDialog& d : h.dialogs()) {
      texts.push_back(d.text);
      if (!checkBoxes) continue;
      EXPECT_EQ(d.caption, "確認");
      EXPECT_FALSE(d.owned);
      EXPECT_EQ(d.style, d.text == kAsk ? platform::kMbYesNo : platform::kMbOk) << d.text;
    }
    return texts;
  }

  fs::path RecordFile(const std::string& title) { return docs_ / "KORVELIN" / (title + ".ini"); }

  // A record as the installer writes it: marked bytes around a Shift-JIS folder.
  std::string RecordBytes(const std::string& windowsFolderUtf8) {
    std::string bytes(276, '\0');
    for (size_t i = 0; i < 4; ++i) bytes[i] = char('A' + i);
    for (size_t i = 260; i < 276; ++i) bytes[i] = char(0xE0 + i - 260);
    std::string sjis = platform::Utf8ToSjis(windowsFolderUtf8);
    bytes.replace(4, sjis.size(), sjis);
    for (size_t i = 4 + sjis.size() + 1; i < 260; ++i) bytes[i] = 'z';  // left over from a longer path
    return bytes;
  }

  void MakeInstall(const fs::path& folder, const std::string& engineName, const std::string& tag) {
    WriteText(folder / engineName, "old engine " + tag);
    WriteText(folder / (kUninst + ".exe"), "uninstaller " + tag);
    WriteText(folder / "Uninstall.dat", "old list " + tag);
    WriteText(folder / "System.ini", "old System.ini " + tag);
    WriteText(folder / "data" / "save00.odn", "save00 " + tag);
    WriteText(folder / "data" / "Flag.odn", "flags " + tag);
  }

  // Both editions installed, each with its record, its desktop launcher and its menu folder.
  void InstallBothEditions() {
    Reset();
    WriteText(RecordFile(kLong), RecordBytes("C:\\Games\\" + kLong + "\\"));
    MakeInstall(games_ / kLong, kLong + ".exe", "F");
    WriteText(RecordFile(kDl), RecordBytes("C:\\Games\\" + kDl + "\\"));
    MakeInstall(games_ / kDl, kDl + ".exe", "G");
    MakeLinks(kLong, games_ / kLong, true, true);
    MakeLinks(kDl, games_ / kDl, true, true);
  }

  void MakeLinks(const std::string& title, const fs::path& folder, bool desktop, bool menu) {
    if (desktop) WriteText(desktop_ / (title + ".desktop"), "old link " + title);
    if (menu) {
      WriteText(programs_ / "KORVELIN" / title / (title + ".desktop"), "old menu link");
      WriteText(programs_ / "KORVELIN" / title / (kUninst + ".desktop"), "old uninstall link");
    }
  }

  void Build(const Case& c) {
    Reset();
    bool desktop = c.links == Links::All || c.links == Links::Desktop;
    bool menu = c.links == Links::All || c.links == Links::Menu;
    if (c.longRecord) {
      std::string folder = "C:\\Games\\" + kLong + "\\";
      if (c.tweak == Tweak::OtherFolder) folder = "C:\\Games\\" + kOther + "\\";
      if (c.tweak == Tweak::FolderMissing) folder = "C:\\Games\\Gone\\" + kLong + "\\";
      std::string record = RecordBytes(folder);
      if (c.tweak == Tweak::BadLongRecord) record.pop_back();
      WriteText(RecordFile(kLong), record);
      MakeInstall(games_ / kLong, kLong + ".exe", "F");
      if (c.tweak == Tweak::OtherFolder) MakeInstall(games_ / kOther, kLong + ".exe", "other");
      MakeLinks(kLong, games_ / kLong, desktop, menu);
    }
    if (c.shortRecord) {
      WriteText(RecordFile(kShort), RecordBytes("C:\\Games\\" + kShort + "\\"));
      MakeInstall(games_ / kShort, "PIM0738.exe", "upgraded");
    }
    if (c.dlRecord) {
      std::string record = RecordBytes("C:\\Games\\" + kDl + "\\");
      if (c.tweak == Tweak::BadDlRecord) std::fill(record.begin() + 4, record.begin() + 260, 'q');
      WriteText(RecordFile(kDl), record);
      MakeInstall(games_ / kDl, c.oldDlMissing ? "PIM0738(DL版).exe" : kDl + ".exe", "G");
      MakeLinks(kDl, games_ / kDl, desktop, menu);
    }
    if (c.tweak == Tweak::ShortInTheWay || c.tweak == Tweak::ShortInTheWayFull) {
      WriteText(games_ / kShort / "data" / "save00.odn", "save00 N");
      WriteText(games_ / kShort / "data" / "save99.odn", "save99 N");
      WriteText(games_ / kShort / (kUninst + ".exe"), "uninstaller N");
      if (c.tweak == Tweak::ShortInTheWayFull) WriteText(games_ / kShort / "other.txt", "keep me");
    }
    if (c.tweak == Tweak::ShortIsLink || c.tweak == Tweak::ShortDataIsLink) {
      // Somebody's saves elsewhere, reached through a link: they must stay where they are.
      const fs::path elsewhere = root_ / "elsewhere";
      WriteText(elsewhere / "data" / "save00.odn", "save00 elsewhere");
      WriteText(elsewhere / "data" / "Flag.odn", "flags elsewhere");
      WriteText(elsewhere / (kUninst + ".exe"), "uninstaller elsewhere");
      if (c.tweak == Tweak::ShortIsLink) {
        fs::create_symlink(elsewhere, games_ / kShort);
      } else {
        fs::create_directories(games_ / kShort);
        fs::create_symlink(elsewhere / "data", games_ / kShort / "data");
      }
    }
    if (c.tweak == Tweak::RecordBlocked) fs::create_directories(RecordFile(kShort));
    if (c.tweak == Tweak::LinkBlocked) fs::create_directories(desktop_ / (kShort + ".desktop"));
    if (c.tweak == Tweak::DlEngineBlocked) fs::create_directories(games_ / kDl / "PIM0738(DL版).exe");
  }

  void ExpectLink(const fs::path& link, const fs::path& target, const fs::path& folder) {
    ASSERT_TRUE(fs::is_regular_file(link)) << link;
    std::string text = ReadFileText(link);
    EXPECT_NE(text.find("\nExec=\"" + target.string() + "\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nPath=" + folder.string() + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nComment=KORVELIN\n"), std::string::npos) << text;
  }

  void ExpectEngine(const fs::path& file) {
    EXPECT_EQ(ReadFileText(file), std::string(engine_.begin(), engine_.end())) << file;
    EXPECT_NE(fs::status(file).permissions() & fs::perms::owner_exec, fs::perms::none) << file;
    fs::path temp = file;
    temp += ".tmp";
    EXPECT_FALSE(fs::exists(temp));
  }

  void ExpectPackageUpgraded(const Case& c) {
    const fs::path n = games_ / kShort;
    EXPECT_FALSE(fs::exists(games_ / kLong));
    ExpectEngine(n / "PIM0738.exe");
    EXPECT_FALSE(fs::exists(n / (kLong + ".exe")));
    std::vector<uint8_t> list = UninstallDatBytes(Edition::Package);
    EXPECT_EQ(ReadFileText(n / "Uninstall.dat"), std::string(list.begin(), list.end()));
    // System.ini replaced in place: 178 bytes with the short title; no main.ini left behind.
    std::string ini = ReadFileText(n / "System.ini");
    EXPECT_EQ(ini.size(), 178u);
    EXPECT_EQ(ini.substr(0, 4), "0012");
    EXPECT_FALSE(fs::exists(n / "system.ini"));
    EXPECT_FALSE(fs::exists(n / "main.ini"));
    EXPECT_EQ(ReadFileText(n / "data" / "Flag.odn"), "flags F");
    // The record moved: same bytes, the new folder; the old record gone.
    EXPECT_FALSE(fs::exists(RecordFile(kLong)));
    std::string want = RecordBytes("C:\\Games\\" + kLong + "\\");
    std::string folder = platform::Utf8ToSjis("C:\\Games\\" + kShort + "\\");
    want.replace(4, folder.size() + 1, folder + '\0');
    EXPECT_EQ(ReadFileText(RecordFile(kShort)), want);

    bool desktop = c.links == Links::All || c.links == Links::Desktop;
    bool menu = c.links == Links::All || c.links == Links::Menu;
    EXPECT_FALSE(fs::exists(desktop_ / (kLong + ".desktop")));
    if (desktop) ExpectLink(desktop_ / (kShort + ".desktop"), n / "PIM0738.exe", n);
    else EXPECT_FALSE(fs::exists(desktop_ / (kShort + ".desktop")));
    EXPECT_FALSE(fs::exists(programs_ / "KORVELIN" / kLong));
    if (menu) {
      ExpectLink(programs_ / "KORVELIN" / kShort / (kShort + ".desktop"), n / "PIM0738.exe", n);
      ExpectLink(programs_ / "KORVELIN" / kShort / (kUninst + ".desktop"), n / (kUninst + ".exe"), n);
    } else {
      EXPECT_FALSE(fs::exists(programs_ / "KORVELIN" / kShort));
    }
  }

  void ExpectDownloadUpgraded(const Case& c) {
    const fs::path g = games_ / kDl;
    ExpectEngine(g / "PIM0738(DL版).exe");
    EXPECT_FALSE(fs::exists(g / (kDl + ".exe")));
    std::vector<uint8_t> list = UninstallDatBytes(Edition::Download);
    EXPECT_EQ(ReadFileText(g / "Uninstall.dat"), std::string(list.begin(), list.end()));
    EXPECT_EQ(ReadFileText(g / "System.ini"), "old System.ini G");  // the download edition keeps its own
    EXPECT_EQ(ReadFileText(RecordFile(kDl)), RecordBytes("C:\\Games\\" + kDl + "\\"));
    bool desktop = c.links == Links::All || c.links == Links::Desktop;
    bool menu = c.links == Links::All || c.links == Links::Menu;
    if (desktop) ExpectLink(desktop_ / (kDl + ".desktop"), g / "PIM0738(DL版).exe", g);
    else EXPECT_FALSE(fs::exists(desktop_ / (kDl + ".desktop")));
    if (menu) {
      ExpectLink(programs_ / "KORVELIN" / kDl / (kDl + ".desktop"), g / "PIM0738(DL版).exe", g);
      ExpectLink(programs_ / "KORVELIN" / kDl / (kUninst + ".desktop"), g / (kUninst + ".exe"), g);
    } else {
      EXPECT_FALSE(fs::exists(programs_ / "KORVELIN" / kDl));
    }
  }

  fs::path root_, docs_, desktop_, programs_, games_;
  std::vector<uint8_t> engine_;
};

TEST_F(PatcherTest, DecisionTable) {
  const int Yes = platform::kIdYes, No = platform::kIdNo;
  const Expect U = Expect::Untouched, X = Expect::Upgraded, C = Expect::Custom;
  using L = Links;
  using T = Tweak;
  const Case cases[] = {
      // Columns: records present (long title, short title, download), the old download engine gone,
      // the answer, the old shortcuts, a twist; then the messages, whether nothing at all changed, and
      // what became of each edition.
      {"nothing installed",          0, 0, 0, 0, Yes, L::All,     T::None,              {kNotInstalled},      1, U, U},
      {"package",                    1, 0, 0, 0, Yes, L::All,     T::None,              {kAsk, kDone},        0, X, U},
      {"package, No",                1, 0, 0, 0, No,  L::All,     T::None,              {kAsk},               1, U, U},
      {"package, desktop link",      1, 0, 0, 0, Yes, L::Desktop, T::None,              {kAsk, kDone},        0, X, U},
      {"package, menu links",        1, 0, 0, 0, Yes, L::Menu,    T::None,              {kAsk, kDone},        0, X, U},
      {"package, no links",          1, 0, 0, 0, Yes, L::None,    T::None,              {kAsk, kDone},        0, X, U},
      {"upgraded package",           0, 1, 0, 0, Yes, L::All,     T::None,              {kAlready},           1, U, U},
      {"short, download",            0, 1, 1, 0, Yes, L::All,     T::None,              {kAsk, kDone},        0, U, X},
      {"short, upgraded download",   0, 1, 1, 1, Yes, L::All,     T::None,              {kAlready},           1, U, U},
      {"both package records",       1, 1, 0, 0, Yes, L::All,     T::None,              {kAlready},           1, U, U},
      {"package and download",       1, 0, 1, 0, Yes, L::All,     T::None,              {kAsk, kDone},        0, X, X},
      {"package, upgraded download", 1, 0, 1, 1, Yes, L::All,     T::None,              {kAsk, kDone},        0, X, X},
      {"package and download, No",   1, 0, 1, 0, No,  L::All,     T::None,              {kAsk},               1, U, U},
      {"download",                   0, 0, 1, 0, Yes, L::All,     T::None,              {kAsk, kDone},        0, U, X},
      {"download, desktop link",     0, 0, 1, 0, Yes, L::Desktop, T::None,              {kAsk, kDone},        0, U, X},
      {"upgraded download",          0, 0, 1, 1, Yes, L::All,     T::None,              {kAlready},           1, U, U},
      {"second run, package",        1, 0, 0, 0, Yes, L::All,     T::SecondRun,         {kAlready},           1, U, U},
      {"second run, both",           1, 0, 1, 0, Yes, L::All,     T::SecondRun,         {kAlready},           1, U, U},
      {"short folder there",         1, 0, 0, 0, Yes, L::All,     T::ShortInTheWay,     {kAsk, kSetAside, kDone}, 0, C, U},
      {"short folder there, full",   1, 0, 0, 0, Yes, L::All,     T::ShortInTheWayFull, {kAsk, kSetAside, kNoFileInfo}, 0, C, U},
      {"record names other folder",  1, 0, 0, 0, Yes, L::All,     T::OtherFolder,       {kAsk, kNoFileInfo},  1, U, U},
      {"record names missing one",   1, 0, 1, 0, Yes, L::All,     T::FolderMissing,     {kAsk, kNoFileInfo},  1, U, U},
      {"long record cut short",      1, 0, 0, 0, Yes, L::All,     T::BadLongRecord,     {kNotInstalled},      1, U, U},
      {"bad download record",        1, 0, 1, 0, Yes, L::All,     T::BadDlRecord,       {kAsk, kDone},        0, X, U},
      {"new record blocked",         1, 0, 0, 0, Yes, L::All,     T::RecordBlocked,     {kAsk, kWriteFailed}, 0, C, U},
      {"new desktop link blocked",   1, 0, 1, 0, Yes, L::All,     T::LinkBlocked,       {kAsk, kWriteFailed}, 0, C, U},
      {"download engine blocked",    0, 0, 1, 0, Yes, L::All,     T::DlEngineBlocked,   {kAsk, kWriteFailed}, 0, U, C},
      {"short folder is a link",     1, 0, 0, 0, Yes, L::All,     T::ShortIsLink,       {kAsk, kShortIsLink, kNoFileInfo}, 1, U, U},
      {"short data is a link",       1, 0, 0, 0, Yes, L::All,     T::ShortDataIsLink,   {kAsk, kShortIsLink, kNoFileInfo}, 1, U, U},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build(c);
    if (c.tweak == Tweak::SecondRun) Run(Yes);
    const Snapshot before = Take(root_);
    int exitCode = 99;
    EXPECT_EQ(Run(c.answer, &exitCode), c.messages);
    EXPECT_EQ(exitCode, 0);
    if (c.worldUnchanged) {
      EXPECT_EQ(Take(root_), before);
      continue;
    }
    if (c.package == X) ExpectPackageUpgraded(c);
    if (c.download == X) ExpectDownloadUpgraded(c);
    // An edition that was installed and not upgraded still has everything it had.
    Snapshot after = Take(root_);
    auto expectKept = [&](const std::string& top) {
      for (const auto& [path, content] : before) {
        if (path == top || path.rfind(top + "/", 0) == 0) {
          EXPECT_EQ(after[path], content) << path;
        }
      }
    };
    if (c.package == U && c.longRecord) expectKept("drive_c/Games/" + kLong);
    if (c.package == U && c.shortRecord) expectKept("drive_c/Games/" + kShort);
    if (c.download == U && c.dlRecord) {
      expectKept("drive_c/Games/" + kDl);
      expectKept("Desktop/" + kDl + ".desktop");
      expectKept("applications/KORVELIN/" + kDl);
    }

    switch (c.tweak) {
      case Tweak::ShortInTheWay:
        ExpectPackageUpgraded(c);
        // The short-title folder's saves went into the install folder, never over its own (those
        // are set aside beside them), its uninstaller was deleted, then the renamed folder took its place.
        EXPECT_EQ(ReadFileText(games_ / kShort / "data" / "save00.odn"), "save00 F");
        EXPECT_EQ(ReadFileText(games_ / kShort / "data" / "save00.odn.leftover"), "save00 N");
        EXPECT_EQ(ReadFileText(games_ / kShort / "data" / "save99.odn"), "save99 N");
        EXPECT_EQ(ReadFileText(games_ / kShort / (kUninst + ".exe")), "uninstaller F");
        break;
      case Tweak::ShortInTheWayFull:
        EXPECT_EQ(ReadFileText(games_ / kLong / (kLong + ".exe")), "old engine F");
        EXPECT_EQ(ReadFileText(games_ / kLong / "data" / "save00.odn"), "save00 F");
        EXPECT_EQ(ReadFileText(games_ / kLong / "data" / "save00.odn.leftover"), "save00 N");
        EXPECT_EQ(ReadFileText(games_ / kLong / "data" / "save99.odn"), "save99 N");
        EXPECT_EQ(ReadFileText(games_ / kLong / (kUninst + ".exe")), "uninstaller F");
        EXPECT_EQ(ReadFileText(games_ / kShort / "other.txt"), "keep me");
        EXPECT_FALSE(fs::exists(games_ / kShort / "data"));
        EXPECT_FALSE(fs::exists(games_ / kShort / (kUninst + ".exe")));
        EXPECT_EQ(after["Documents/KORVELIN/" + kLong + ".ini"], before.at("Documents/KORVELIN/" + kLong + ".ini"));
        EXPECT_FALSE(fs::exists(RecordFile(kShort)));
        break;
      case Tweak::RecordBlocked:
        // Everything up to the record is done; the old record stays because the new one is not there.
        ExpectEngine(games_ / kShort / "PIM0738.exe");
        EXPECT_EQ(after["Documents/KORVELIN/" + kLong + ".ini"], before.at("Documents/KORVELIN/" + kLong + ".ini"));
        EXPECT_TRUE(fs::is_directory(RecordFile(kShort)));
        break;
      case Tweak::LinkBlocked: {
        // The run stopped at the failed write, before the record moved: the long-title record still
        // names the install, the old link is kept, and the download edition was left for a later
        // run. Once the way is clear that run finishes both.
        ExpectEngine(games_ / kShort / "PIM0738.exe");
        EXPECT_EQ(after["Documents/KORVELIN/" + kLong + ".ini"], before.at("Documents/KORVELIN/" + kLong + ".ini"));
        EXPECT_FALSE(fs::exists(RecordFile(kShort)));
        EXPECT_EQ(ReadFileText(desktop_ / (kLong + ".desktop")), "old link " + kLong);
        EXPECT_EQ(ReadFileText(games_ / kDl / (kDl + ".exe")), "old engine G");
        fs::remove(desktop_ / (kShort + ".desktop"));
        std::vector<std::string> again = Run(platform::kIdYes);
        EXPECT_EQ(again, (std::vector<std::string>{kAsk, kDone}));
        ExpectPackageUpgraded(c);
        ExpectDownloadUpgraded(c);
        break;
      }
      case Tweak::DlEngineBlocked:
        // The old engine is kept when the new one cannot be put in place, and nothing after it runs.
        EXPECT_EQ(ReadFileText(games_ / kDl / (kDl + ".exe")), "old engine G");
        EXPECT_FALSE(fs::exists(games_ / kDl / "PIM0738(DL版).exe.tmp"));
        EXPECT_EQ(ReadFileText(games_ / kDl / "Uninstall.dat"), "old list G");
        EXPECT_EQ(ReadFileText(desktop_ / (kDl + ".desktop")), "old link " + kDl);
        break;
      default:
        break;
    }
  }
}

// A leftover short-title folder holding every save file there is: each of them, the last numbered
// slot included, goes back to the install folder, so the folder empties and the rename succeeds.
TEST_F(PatcherTest, EverySaveOfALeftoverShortFolderGoesBack) {
  Reset();
  WriteText(RecordFile(kLong), RecordBytes("C:\\Games\\" + kLong + "\\"));
  MakeInstall(games_ / kLong, kLong + ".exe", "F");  // with its own save00.odn and Flag.odn
  std::vector<std::string> names = {"Flag.odn", "System.odn", "save99.odn"};
  for (int slot = 0; slot <= 29; ++slot)
    names.push_back((slot < 10 ? "save0" : "save") + std::to_string(slot) + ".odn");
  for (const std::string& name : names) WriteText(games_ / kShort / "data" / name, name + " N");

  EXPECT_EQ(Run(platform::kIdYes), (std::vector<std::string>{kAsk, kSetAside, kDone}));
  const fs::path data = games_ / kShort / "data";
  EXPECT_FALSE(fs::exists(games_ / kLong));
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const bool installHadIt = name == "Flag.odn" || name == "save00.odn";
    EXPECT_EQ(ReadFileText(data / (installHadIt ? name + ".leftover" : name)), name + " N");
  }
  EXPECT_EQ(ReadFileText(data / "Flag.odn"), "flags F");
  EXPECT_EQ(ReadFileText(data / "save00.odn"), "save00 F");
}

// Links planted at the names a careless writer would use for its temporary files: every file outside
// the install stays as it was, and every file of the install is a file of its own.
TEST_F(PatcherTest, LinksAtTemporaryNamesAreNotWrittenThrough) {
  InstallBothEditions();
  const fs::path outside = root_ / "outside";
  const std::vector<std::pair<fs::path, std::string>> planted = {
      {games_ / kLong / "PIM0738.exe.tmp", "victim-engine"},
      {games_ / kLong / "Uninstall.dat.tmp", "victim-list"},
      {games_ / kLong / "main.ini.tmp", "victim-main"},
      {games_ / kLong / "system.ini.tmp", "victim-system"},
      {games_ / kDl / "PIM0738(DL版).exe.tmp", "victim-dl-engine"},
      {games_ / kDl / "Uninstall.dat.tmp", "victim-dl-list"},
      {docs_ / "KORVELIN" / (kShort + ".ini.tmp"), "victim-record"},
      {desktop_ / (kShort + ".desktop.tmp"), "victim-desktop"},
      {programs_ / "KORVELIN" / kShort / (kShort + ".desktop.tmp"), "victim-menu"},
      {programs_ / "KORVELIN" / kShort / (kUninst + ".desktop.tmp"), "victim-menu-uninstaller"},
      {desktop_ / (kDl + ".desktop.tmp"), "victim-dl-desktop"},
      {programs_ / "KORVELIN" / kDl / (kDl + ".desktop.tmp"), "victim-dl-menu"},
      {programs_ / "KORVELIN" / kDl / (kUninst + ".desktop.tmp"), "victim-dl-menu-uninstaller"},
  };
  for (const auto& [link, victim] : planted) {
    WriteText(outside / victim, "keep " + victim);
    fs::permissions(outside / victim, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(link.parent_path());
    fs::create_symlink(outside / victim, link);
  }
  const Snapshot before = Take(outside);

  EXPECT_EQ(Run(platform::kIdYes), (std::vector<std::string>{kAsk, kDone}));

  EXPECT_EQ(Take(outside), before);
  for (const auto& [link, victim] : planted)
    EXPECT_EQ(fs::status(outside / victim).permissions() & fs::perms::owner_exec, fs::perms::none) << victim;
  const fs::path n = games_ / kShort;
  for (const fs::path& f : {n / "PIM0738.exe", n / "Uninstall.dat", n / "System.ini", games_ / kDl / "PIM0738(DL版).exe",
                            games_ / kDl / "Uninstall.dat", RecordFile(kShort), desktop_ / (kShort + ".desktop"),
                            programs_ / "KORVELIN" / kShort / (kShort + ".desktop"), desktop_ / (kDl + ".desktop"),
                            programs_ / "KORVELIN" / kDl / (kDl + ".desktop")}) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(f))) << f;
  }
  EXPECT_EQ(ReadFileText(n / "PIM0738.exe"), std::string(engine_.begin(), engine_.end()));
  EXPECT_EQ(ReadFileText(games_ / kDl / "PIM0738(DL版).exe"), std::string(engine_.begin(), engine_.end()));
  EXPECT_EQ(ReadFileText(n / "System.ini").size(), 178u);
}

// A link planted at the name of the new title's menu folder, or of the download edition's, leading to
// a folder elsewhere: the launchers go into a folder of their own there, and nothing is written
// where the link led.
TEST_F(PatcherTest, ALinkAtAMenuFolderIsNotWrittenThrough) {
  InstallBothEditions();
  const fs::path outside = root_ / "outside";
  WriteText(outside / "short" / "keep.txt", "keep");
  fs::create_symlink(outside / "short", programs_ / "KORVELIN" / kShort);
  // The download edition's folder keeps its title: its launchers are moved out of the linked folder.
  const fs::path dlMenu = programs_ / "KORVELIN" / kDl;
  fs::rename(dlMenu, outside / "download");
  fs::create_symlink(outside / "download", dlMenu);
  const Snapshot before = Take(outside);

  EXPECT_EQ(Run(platform::kIdYes), (std::vector<std::string>{kAsk, kDone}));

  EXPECT_EQ(Take(outside), before);
  for (const fs::path& f : {programs_ / "KORVELIN" / kShort / (kShort + ".desktop"),
                            programs_ / "KORVELIN" / kShort / (kUninst + ".desktop"), dlMenu / (kDl + ".desktop"),
                            dlMenu / (kUninst + ".desktop")}) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(f))) << f;
    EXPECT_FALSE(fs::is_symlink(f.parent_path())) << f;
  }
}

// The changes a run makes to the disk, counted by the hooks; the run is killed at change gKillAt.
int gChangesSeen = 0;
int gKillAt = 0;
void CountChange() {
  if (++gChangesSeen == gKillAt) std::raise(SIGKILL);
}
void CountWrite(const fs::path&) { CountChange(); }
void CountStep(const char*) { CountChange(); }

// The patcher killed (SIGKILL, as a crash, a logout or a power cut ends it) at each change it makes to
// the disk: with a file written but not yet in its place, after each rename and each delete. The next
// run finishes the upgrade: the install is whole, as after one run that was never stopped, and no
// temporary file is left behind.
TEST_F(PatcherTest, KilledAtAnyStepTheNextRunFinishesTheUpgrade) {
  struct Editions {
    const char* name;
    bool package, download;
    Tweak tweak;
  };
  const Editions editions[] = {{"package", true, false, Tweak::None},
                               {"download", false, true, Tweak::None},
                               {"both", true, true, Tweak::None},
                               {"package, short folder in the way", true, false, Tweak::ShortInTheWay}};
  Case c{};
  c.links = Links::All;
  c.longRecord = true;
  c.dlRecord = true;
  platform::SetBeforeReplaceHook(CountWrite);
  SetUpgradeStepHook(CountStep);
  for (const Editions& e : editions) {
    c.longRecord = e.package;
    c.dlRecord = e.download;
    c.tweak = e.tweak;
    Build(c);
    gKillAt = 0;
    gChangesSeen = 0;
    const std::vector<std::string> once = Run(platform::kIdYes);
    ASSERT_EQ(once.front(), kAsk) << e.name;
    ASSERT_EQ(once.back(), kDone) << e.name;
    const int changes = gChangesSeen;
    ASSERT_GT(changes, 5) << e.name;
    for (int k = 1; k <= changes; ++k) {
      SCOPED_TRACE(std::string(e.name) + ", killed at change " + std::to_string(k) + " of " + std::to_string(changes));
      Build(c);
      gChangesSeen = 0;
      gKillAt = k;
      EXPECT_EXIT(Run(platform::kIdYes), ::testing::KilledBySignal(SIGKILL), "");
      gKillAt = 0;
      const std::vector<std::string> again = Run(platform::kIdYes);
      EXPECT_TRUE(again == once || again == (std::vector<std::string>{kAsk, kDone}) ||
                  again == std::vector<std::string>{kAlready})
          << ::testing::PrintToString(again);
      if (e.package) ExpectPackageUpgraded(c);
      if (e.download) ExpectDownloadUpgraded(c);
      if (e.tweak == Tweak::ShortInTheWay) {
        // Every save of both folders is kept whole, the live ones under their names.
        EXPECT_EQ(ReadFileText(games_ / kShort / "data" / "save00.odn"), "save00 F");
        EXPECT_EQ(ReadFileText(games_ / kShort / "data" / "save00.odn.leftover"), "save00 N");
        EXPECT_EQ(ReadFileText(games_ / kShort / "data" / "save99.odn"), "save99 N");
      }
      for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root_))
        EXPECT_FALSE(entry.path().extension() == ".tmp") << entry.path();
    }
  }
  platform::SetBeforeReplaceHook(nullptr);
  SetUpgradeStepHook(nullptr);
}

TEST_F(PatcherTest, AnotherPatcherRunningEndsAtOnce) {
  Reset();
  WriteText(RecordFile(kLong), RecordBytes("C:\\Games\\" + kLong + "\\"));
  MakeInstall(games_ / kLong, kLong + ".exe", "F");
  const Snapshot before = Take(root_);
  platform::HeadlessBackend& h = platform::InstallHeadless();
  h.SetKnownFolder(platform::KnownFolder::Documents, docs_);
  h.SetOtherInstanceRunning(true);
  platform::SetDriveRoot('C', root_ / "drive_c");
  EXPECT_EQ(RunPatcher(engine_), -1);
  EXPECT_TRUE(h.dialogs().empty());
  EXPECT_EQ(Take(root_), before);
  std::vector<std::string> trace = h.trace();
  EXPECT_NE(std::find(trace.begin(), trace.end(), "AcquireSingleInstance Rename"), trace.end());
}

}  // namespace

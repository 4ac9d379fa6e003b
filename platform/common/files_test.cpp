#include "platform/files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/headless.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

class GameFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::InstallHeadless();
    root_ = fs::temp_directory_path() / ("pim-files-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "Data" / "Sub");
    fs::create_directories(root_ / "snd");
    Touch(root_ / "System.ini");
    Touch(root_ / "Data" / "Save01.odn");
    Touch(root_ / "Data" / "Sub" / "deep.txt");
    Touch(root_ / "snd" / u8"ソ.ogg");
    platform::SetGameFolder(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  static void Touch(const fs::path& p) { std::ofstream(p) << "x"; }
  fs::path root_;
};

// Shift-JIS for "ソ": its trail byte is 0x5C, the backslash.
const std::string kSo = "\x83\x5C";

TEST_F(GameFolderTest, ResolvesGameNames) {
  struct Case {
    std::string name;
    std::optional<std::string> want;  // relative to the game folder
  };
  const Case cases[] = {
      {"System.ini", "System.ini"},
      {"system.INI", "System.ini"},
      {"data\\save01.odn", "Data/Save01.odn"},
      {"DATA/SAVE01.ODN", "Data/Save01.odn"},
      {"data\\sub\\DEEP.txt", "Data/Sub/deep.txt"},
      {"data\\\\save01.odn", "Data/Save01.odn"},
      {".\\System.ini", "System.ini"},
      {"snd\\" + kSo + ".ogg", "snd/ソ.ogg"},
      {"snd\\" + kSo + ".OGG", "snd/ソ.ogg"},
      {"missing.odn", std::nullopt},
      {"data\\missing\\x", std::nullopt},
      {"\\System.ini", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {"C:\\System.ini", std::nullopt},
      {"c:System.ini", std::nullopt},
      {"\\\\server\\share", std::nullopt},
      {"..\\System.ini", std::nullopt},
      {"data\\..\\System.ini", std::nullopt},
      {"data/../../etc", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<fs::path> got = platform::ResolveGamePath(c.name);
    if (!c.want) {
      EXPECT_FALSE(got.has_value()) << c.name << " resolved to " << got->string();
    } else {
      ASSERT_TRUE(got.has_value()) << c.name;
      EXPECT_EQ(*got, root_ / fs::path(*c.want)) << c.name;
    }
  }
}

TEST_F(GameFolderTest, CreatesUnderExistingComponentsAsGiven) {
  std::optional<fs::path> p = platform::ResolveGamePathForCreate("DATA\\NewFile.odn");
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, root_ / "Data" / "NewFile.odn");
  EXPECT_EQ(platform::ResolveGamePathForCreate("Fresh\\Inner\\f.bin"), root_ / "Fresh" / "Inner" / "f.bin");
  EXPECT_FALSE(platform::ResolveGamePathForCreate("..\\escape.bin"));
  EXPECT_FALSE(platform::ResolveGamePathForCreate("D:\\escape.bin"));

  std::FILE* f = platform::OpenGameFile("data\\written.odn", "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("abc", f);
  std::fclose(f);
  EXPECT_TRUE(fs::exists(root_ / "Data" / "written.odn"));
  EXPECT_TRUE(platform::GameFileExists("DATA\\WRITTEN.ODN"));
  EXPECT_EQ(platform::OpenGameFile("..\\x", "wb"), nullptr);
  EXPECT_EQ(platform::OpenGameFile("data", "rb"), nullptr);
}

TEST_F(GameFolderTest, FoldersAndReplacement) {
  EXPECT_TRUE(platform::IsGameDirectory("data"));
  EXPECT_FALSE(platform::IsGameDirectory("System.ini"));
  EXPECT_TRUE(platform::CreateGameDirectory("newdir"));
  EXPECT_TRUE(fs::is_directory(root_ / "newdir"));
  EXPECT_TRUE(platform::CreateGameDirectory("NEWDIR"));  // already there, matched
  EXPECT_FALSE(fs::exists(root_ / "NEWDIR"));

  Touch(root_ / "Data" / "tmp.part");
  ASSERT_TRUE(platform::ReplaceGameFile("data\\tmp.part", "data\\SAVE01.odn"));
  EXPECT_FALSE(fs::exists(root_ / "Data" / "tmp.part"));
  EXPECT_TRUE(fs::exists(root_ / "Data" / "Save01.odn"));
  EXPECT_TRUE(platform::RemoveGameFile("data\\save01.odn"));
  EXPECT_FALSE(platform::GameFileExists("data\\save01.odn"));
}

std::string Contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Special files count as missing: a FIFO would block the open, a device never ends a read. A write
// never goes through a link.
TEST_F(GameFolderTest, OnlyRegularFilesOpen) {
  ASSERT_EQ(::mkfifo((root_ / "pipe.odn").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", root_ / "zero.odn");
  fs::create_symlink(root_ / "System.ini", root_ / "linked.ini");
  fs::create_symlink(root_ / "outside.txt", root_ / "planted.txt");
  EXPECT_EQ(platform::OpenGameFile("pipe.odn", "rb"), nullptr);
  EXPECT_EQ(platform::OpenGameFile("zero.odn", "rb"), nullptr);
  EXPECT_EQ(platform::OpenGameFile("data", "rb"), nullptr);
  std::FILE* linked = platform::OpenGameFile("linked.ini", "rb");  // a link to a file of the game reads
  ASSERT_NE(linked, nullptr);
  EXPECT_EQ(std::fgetc(linked), 'x');
  std::fclose(linked);
  EXPECT_EQ(platform::OpenGameFile("planted.txt", "wb"), nullptr);
  EXPECT_FALSE(fs::exists(root_ / "outside.txt"));
}

// The whole-file writer creates its temporary file afresh beside the target: links planted at the
// names it may use are passed over, a link at the target is replaced, and a failure leaves nothing.
TEST_F(GameFolderTest, WholeFileWriterFollowsNothingAndLeavesNothing) {
  const fs::path outside = root_ / "outside";
  fs::create_directories(outside);
  for (int n = 0; n < 5; ++n) {
    const std::string name = "Save02.odn." + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp";
    fs::create_symlink(outside / name, root_ / "Data" / name);
  }
  fs::create_symlink(outside / "target", root_ / "Data" / "Save02.odn");
  const std::string bytes = "whole";
  const std::span<const uint8_t> span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  for (int round = 0; round < 2; ++round) {  // the second writes over the file the first made
    ASSERT_TRUE(platform::WriteGameFileWhole("data\\save02.odn", span));
    EXPECT_FALSE(fs::is_symlink(root_ / "Data" / "Save02.odn"));
    EXPECT_EQ(Contents(root_ / "Data" / "Save02.odn"), "whole");
  }
  EXPECT_TRUE(fs::is_empty(outside));

  fs::create_directories(root_ / "Data" / "Folder.odn");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(platform::WriteGameFileWhole("data\\Folder.odn", span));
  EXPECT_FALSE(platform::WriteGameFileWhole("System.ini\\x.odn", span));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("data\\Folder.odn could not be written: the finished file cannot take its place"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("System.ini\\x.odn could not be written: its folder cannot be opened"), std::string::npos)
      << said;
  size_t temporaries = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(root_ / "Data"))
    if (e.path().extension() == ".tmp" && !e.is_symlink()) ++temporaries;
  EXPECT_EQ(temporaries, 0u);
}

// Whether a second process gets the data folder's lock while this one holds it (its exit code).
bool SecondProcessGetsTheLock(const fs::path& game, const fs::path& elsewhere) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The hold this process took over from its parent is let go first, as a process of its own has none.
    platform::SetGameFolder(elsewhere);
    platform::LockGameData("data", "Pim0738.lock");
    platform::SetGameFolder(game);
    ::_exit(platform::LockGameData("data", "Pim0738.lock") ? 1 : 0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

// What stands at the lock's name when the engine starts: a file, or something planted there. The
// first engine takes a file of its own in the place of anything that no engine can have locked, and a
// second one is refused in every case; a folder there is never removed, and keeps every engine out.
TEST_F(GameFolderTest, TheDataFolderLockIsALockWhateverStandsAtItsName) {
  enum class Planted { Nothing, File, Folder, Fifo, LinkToFile, LinkToFolder, DanglingLink };
  struct Case {
    const char* name;
    Planted planted;
    bool firstGetsIn;
  };
  const Case cases[] = {
      {"nothing", Planted::Nothing, true},           {"a file", Planted::File, true},
      {"a folder", Planted::Folder, false},          {"a FIFO", Planted::Fifo, true},
      {"a link to a file", Planted::LinkToFile, true}, {"a link to a folder", Planted::LinkToFolder, true},
      {"a dangling link", Planted::DanglingLink, true},
  };
  const fs::path outside = root_ / "outside";
  const fs::path elsewhere = root_ / "elsewhere";
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path game = root_ / ("game" + std::to_string(round++));
    const fs::path lock = game / "data" / "Pim0738.lock";
    fs::create_directories(game / "data");
    fs::create_directories(outside / "folder");
    fs::create_directories(elsewhere);
    std::ofstream(outside / "file") << "keep";
    switch (c.planted) {
      case Planted::Nothing: break;
      case Planted::File: std::ofstream(lock) << ""; break;
      case Planted::Folder: fs::create_directories(lock / "inside"); break;
      case Planted::Fifo: ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); break;
      case Planted::LinkToFile: fs::create_symlink(outside / "file", lock); break;
      case Planted::LinkToFolder: fs::create_symlink(outside / "folder", lock); break;
      case Planted::DanglingLink: fs::create_symlink(outside / "gone", lock); break;
    }
    platform::SetGameFolder(game);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(platform::LockGameData("data", "Pim0738.lock"), c.firstGetsIn);
    EXPECT_FALSE(SecondProcessGetsTheLock(game, elsewhere));
    ::testing::internal::GetCapturedStderr();
    if (c.planted == Planted::Folder) {
      EXPECT_TRUE(fs::is_directory(lock / "inside"));
    } else {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lock)));
    }
    EXPECT_EQ(Contents(outside / "file"), "keep");
    EXPECT_TRUE(fs::is_directory(outside / "folder") && fs::is_empty(outside / "folder"));
    EXPECT_FALSE(fs::exists(outside / "gone"));
  }
}

}  // namespace

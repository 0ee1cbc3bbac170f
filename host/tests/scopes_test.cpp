#include "core/Scopes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace zentavo {
namespace {

TEST(HttpScope, OnlyHttpAndHttpsUrlsPass) {
  const std::pair<const char*, bool> cases[] = {
      {"http://127.0.0.1:9200/_search", true},
      {"https://cluster.example.com:443/index/_doc/1?pretty", true},
      {"HTTPS://Example.com/", true},
      {"http://h/a b", true},
      {"ftp://example.com/file", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"zentavo://app/index.html", false},
      {"http://", false},
      {"", false},
      {" http://h/", false},
      {"http://h/\r\nX-Injected: 1", false},
  };
  for (const auto& [url, allowed] : cases) EXPECT_EQ(checkHttpUrl(url).ok(), allowed) << url;
}

TEST(HttpScope, RefusalsDoNotRepeatTheUserNameAndPassword) {
  Status refused = checkHttpUrl("ftp://admin:S3cret@cluster.example:21/file");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().find("S3cret"), std::string::npos) << refused.error();
  EXPECT_EQ(refused.error().find("admin"), std::string::npos) << refused.error();
  EXPECT_NE(refused.error().find("ftp://cluster.example:21/file"), std::string::npos) << refused.error();
}

TEST(ExternalScope, FollowsTheOpenPattern) {
  const std::pair<const char*, bool> cases[] = {
      {"https://zentavo.example/en/", true},
      {"http://example.com", true},
      {"mailto:someone@example.com", true},
      {"tel:123456", true},
      {"https://x", false},  // the pattern wants at least one more character after \w+
      {"https://xy", true},
      {"https://", false},
      {"https://-bad.example", false},
      {"mailto:", false},
      {"file:///home/user/x.html", false},
      {"javascript:alert(1)", false},
      {"data:text/html,hi", false},
      {" https://example.com", false},
      {"https://example.com/\nnext", false},
  };
  for (const auto& [url, allowed] : cases) EXPECT_EQ(checkExternalUrl(url).ok(), allowed) << url;
}

// A home with a Downloads folder, a folder beside it and links of every kind.
class DownloadsFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zentavo-scope-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    home = pattern;
    downloads = home / "Downloads";
    outside = home / "outside";
    fs::create_directories(downloads / "sub");
    fs::create_directories(outside);
    write(outside / "secret.txt", "keep");
    fs::create_directory_symlink(outside, downloads / "link-out");
    fs::create_directory_symlink(downloads / "sub", downloads / "link-in");
    fs::create_symlink(outside / "secret.txt", downloads / "file-link");
    fs::create_symlink(outside / "new.txt", downloads / "dangling-link");
  }
  void TearDown() override { fs::remove_all(home); }

  static void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::size_t entriesOutside() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(outside), fs::directory_iterator()));
  }

  fs::path home, downloads, outside;
};

TEST_F(DownloadsFolder, WritesOnlyWhereTheRealFolderIsInsideDownloads) {
  const std::string d = downloads.string();
  struct Case {
    std::string path;
    bool allowed;
    std::string landsAt;  // relative to Downloads, for allowed cases
  } cases[] = {
      {d + "/hits.csv", true, "hits.csv"},
      {d + "/sub/hits.csv", true, "sub/hits.csv"},
      {d + "/sub/../up.csv", true, "up.csv"},
      {d + "/./dot.csv", true, "dot.csv"},
      {d + "/link-in/via-link.csv", true, "sub/via-link.csv"},
      {d + "/../outside/x.csv", false, ""},
      {d + "/sub/../../outside/x.csv", false, ""},
      {d + "/link-out/x.csv", false, ""},
      {d + "/file-link", false, ""},
      {d + "/dangling-link", false, ""},
      {d + "/missing/x.csv", false, ""},
      {d + "/sub", false, ""},
      {d + "/sub/", false, ""},
      {d + "/..", false, ""},
      {d, false, ""},
      {"hits.csv", false, ""},
      {"", false, ""},
      {outside.string() + "/x.csv", false, ""},
      {"/etc/zentavo-test.csv", false, ""},
  };
  for (const auto& c : cases) {
    Status written = writeFileInside(d, c.path, "a,b\n1,2\n");
    EXPECT_EQ(written.ok(), c.allowed) << c.path << (written.ok() ? "" : ": " + written.error());
    if (c.allowed) {
      EXPECT_EQ(read(downloads / c.landsAt), "a,b\n1,2\n") << c.path;
    }
  }
  EXPECT_EQ(read(outside / "secret.txt"), "keep");
  EXPECT_EQ(entriesOutside(), 1u);
  EXPECT_FALSE(fs::exists(outside / "new.txt"));
}

TEST_F(DownloadsFolder, ReplacesAnExistingFileWithExactlyTheNewBytes) {
  fs::path target = downloads / "export.txt";
  write(target, "a much longer earlier content");
  std::string bytes("\xef\xbb\xbfr\xc3\xa9sum\xc3\xa9\0tail", 14);
  ASSERT_TRUE(writeFileInside(downloads.string(), target.string(), bytes).ok());
  EXPECT_EQ(read(target), bytes);
  ASSERT_TRUE(writeFileInside(downloads.string(), target.string(), "").ok());
  EXPECT_EQ(fs::file_size(target), 0u);
  // No temporary files are left behind.
  for (const auto& entry : fs::directory_iterator(downloads)) {
    EXPECT_EQ(entry.path().filename().string().rfind(".zentavo-", 0), std::string::npos) << entry.path();
  }
}

TEST_F(DownloadsFolder, ADownloadsFolderThatIsItselfALinkStillConfines) {
  fs::path realDownloads = home / "data" / "dl";
  fs::create_directories(realDownloads);
  fs::path linked = home / "LinkedDownloads";
  fs::create_directory_symlink(realDownloads, linked);
  EXPECT_TRUE(writeFileInside(linked.string(), (linked / "a.txt").string(), "x").ok());
  EXPECT_EQ(read(realDownloads / "a.txt"), "x");
  EXPECT_FALSE(writeFileInside(linked.string(), (linked / ".." / "escape.txt").string(), "x").ok());
  EXPECT_FALSE(fs::exists(home / "escape.txt"));
}

TEST_F(DownloadsFolder, HiddenNamesAreNeverWritten) {
  fs::create_directories(downloads / ".config" / "autostart");
  const std::string d = downloads.string();
  for (const std::string& path : {d + "/.bashrc", d + "/.config/autostart/x.desktop", d + "/sub/.hidden.csv",
                                 d + "/sub/../.profile"}) {
    Status written = writeFileInside(d, path, "x");
    ASSERT_FALSE(written.ok()) << path;
    EXPECT_NE(written.error().find("\".\""), std::string::npos) << written.error();
  }
  EXPECT_FALSE(fs::exists(downloads / ".bashrc"));
  EXPECT_TRUE(writeFileInside(d, d + "/not.hidden.csv", "x").ok());
}

TEST_F(DownloadsFolder, NamesWithControlCharactersAreNeverWritten) {
  fs::create_directories(downloads / "sub");
  fs::create_directories(downloads / "bad\x1b[31m");
  const std::string d = downloads.string();
  for (const std::string& path : {d + "/a\nb.csv", d + "/a\rb.csv", d + "/tab\t.csv", d + "/\x1b[2Jclear.csv",
                                 d + "/del\x7f.csv", d + "/c1\xc2\x9b" "31m.csv", d + "/bad\x1b[31m/x.csv"}) {
    Status written = writeFileInside(d, path, "x");
    ASSERT_FALSE(written.ok()) << path;
    EXPECT_EQ(written.error(), "names with control characters are not written");
  }
  EXPECT_TRUE(writeFileInside(d, d + "/sub/größe – ü.csv", "x").ok());
}

TEST_F(DownloadsFolder, ContainmentIsDecidedBeforeAnythingExistsIsTold) {
  // Whether a folder outside exists must not change the answer.
  const std::string d = downloads.string();
  for (const std::string& path : std::vector<std::string>{outside.string() + "/x.csv", home.string() + "/no-such-folder/x.csv",
                                 d + "/../no-such-folder/x.csv", "/no/such/folder/x.csv"}) {
    Status written = writeFileInside(d, path, "x");
    ASSERT_FALSE(written.ok()) << path;
    EXPECT_EQ(written.error(), "path is outside the Downloads folder") << path;
  }
  Status missingInside = writeFileInside(d, d + "/missing/x.csv", "x");
  ASSERT_FALSE(missingInside.ok());
  EXPECT_NE(missingInside.error().find("does not exist"), std::string::npos) << missingInside.error();
}

TEST_F(DownloadsFolder, AFolderThatHoldsTheHomeFolderIsNotUsedForDownloads) {
  fs::path homeDir = home / "user";
  fs::create_directories(homeDir / "Downloads");
  fs::create_directories(home / "elsewhere");
  fs::create_directory_symlink(homeDir, home / "link-to-home");
  const std::string h = homeDir.string();
  const std::pair<std::string, std::string> cases[] = {
      {h + "/Downloads", h + "/Downloads"},
      {(home / "elsewhere").string(), (home / "elsewhere").string()},
      {h + "/Downloads/new", h + "/Downloads/new"},
      {h, h + "/Downloads"},                // the desktop answers the home folder once Downloads is gone
      {h + "/", h + "/Downloads"},
      {h + "/Downloads/..", h + "/Downloads"},
      {home.string(), h + "/Downloads"},    // a folder above the home folder
      {"/", h + "/Downloads"},
      {(home / "link-to-home").string(), h + "/Downloads"},
      {"", h + "/Downloads"},
      {"relative/Downloads", h + "/Downloads"},
  };
  for (const auto& [configured, chosen] : cases) {
    auto folder = chooseDownloadsFolder(configured, h);
    ASSERT_TRUE(folder.ok()) << configured << ": " << folder.error();
    EXPECT_EQ(folder.value(), chosen) << configured;
  }
  // When ~/Downloads itself leads to the home folder, there is no usable folder at all.
  fs::remove_all(homeDir / "Downloads");
  fs::create_directory_symlink(homeDir, homeDir / "Downloads");
  EXPECT_FALSE(chooseDownloadsFolder(h, h).ok());
}

TEST_F(DownloadsFolder, MissingDownloadsFolderFailsWithAText) {
  Status written = writeFileInside((home / "nope").string(), (home / "nope" / "a.txt").string(), "x");
  ASSERT_FALSE(written.ok());
  EXPECT_NE(written.error().find("Downloads"), std::string::npos) << written.error();
}

}  // namespace
}  // namespace zentavo

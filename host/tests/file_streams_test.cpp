#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "core/FileStreams.h"
#include "ops/Operations.h"

namespace fs = std::filesystem;

namespace zentavo {
namespace {

class FileStreamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zentavo-streams-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    home = pattern;
    downloads = home / "Downloads";
    fs::create_directories(downloads);
    fs::create_directories(home / "outside");
    fs::create_symlink(home / "outside" / "target.txt", downloads / "link.ndjson");
  }
  void TearDown() override { fs::remove_all(home); }

  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::string inside(const std::string& name) const { return (downloads / name).string(); }
  std::uint64_t openNew(const std::string& name) {
    auto opened = streams.open(downloads.string(), inside(name), false);
    EXPECT_TRUE(opened.ok()) << (opened.ok() ? "" : opened.error());
    return opened.ok() ? opened.value().handle : 0;
  }

  fs::path home, downloads;
  FileStreams streams;
};

TEST_F(FileStreamsTest, AppendsPiecesInOrderAndKeepsThemAfterClose) {
  std::uint64_t handle = openNew("hits.ndjson");
  ASSERT_NE(handle, 0u);
  std::string binary("{\"a\":\"\xc3\xa9\"}\n\0tail\n", 16);
  for (const std::string& piece : {std::string("{\"n\":1}\n"), binary, std::string()}) {
    ASSERT_TRUE(streams.append(handle, piece).ok());
  }
  ASSERT_TRUE(streams.close(handle).ok());
  EXPECT_EQ(read(downloads / "hits.ndjson"), "{\"n\":1}\n" + binary);
  EXPECT_EQ(streams.openCount(), 0u);
  // The handle is gone once closed.
  EXPECT_FALSE(streams.append(handle, "x").ok());
  EXPECT_FALSE(streams.close(handle).ok());
}

TEST_F(FileStreamsTest, AnExistingFileIsLeftAloneUnlessReplacingWasChosen) {
  std::ofstream(downloads / "kept.csv") << "earlier";
  auto first = streams.open(downloads.string(), inside("kept.csv"), false);
  ASSERT_TRUE(first.ok());
  EXPECT_TRUE(first.value().exists);
  EXPECT_EQ(first.value().handle, 0u);
  EXPECT_EQ(read(downloads / "kept.csv"), "earlier");
  EXPECT_EQ(streams.openCount(), 0u);

  auto replaced = streams.open(downloads.string(), inside("kept.csv"), true);
  ASSERT_TRUE(replaced.ok());
  ASSERT_FALSE(replaced.value().exists);
  EXPECT_EQ(read(downloads / "kept.csv"), "");
  ASSERT_TRUE(streams.append(replaced.value().handle, "new").ok());
  ASSERT_TRUE(streams.close(replaced.value().handle).ok());
  EXPECT_EQ(read(downloads / "kept.csv"), "new");
}

TEST_F(FileStreamsTest, OpensNothingOutsideTheFolderNorThroughALink) {
  const std::string d = downloads.string();
  for (const auto& [path, replace] : std::vector<std::pair<std::string, bool>>{
           {d + "/../outside/x.ndjson", false},
           {(home / "outside" / "y.ndjson").string(), true},
           {d + "/link.ndjson", false},
           {d + "/link.ndjson", true},
           {d + "/.hidden.ndjson", false},
           {d + "/missing/x.ndjson", false},
           {d, true},
       }) {
    auto opened = streams.open(d, path, replace);
    EXPECT_FALSE(opened.ok()) << path;
  }
  EXPECT_TRUE(fs::is_empty(home / "outside"));
  EXPECT_EQ(streams.openCount(), 0u);
}

TEST_F(FileStreamsTest, ClosingEveryHandleKeepsWhatWasWrittenAndRefusesLaterPieces) {
  std::uint64_t a = openNew("a.ndjson");
  std::uint64_t b = openNew("b.ndjson");
  ASSERT_TRUE(streams.append(a, "one\n").ok());
  ASSERT_TRUE(streams.append(b, "two\n").ok());
  streams.closeAll();
  EXPECT_EQ(streams.openCount(), 0u);
  EXPECT_FALSE(streams.append(a, "late\n").ok());
  EXPECT_EQ(read(downloads / "a.ndjson"), "one\n");
  EXPECT_EQ(read(downloads / "b.ndjson"), "two\n");
}

TEST_F(FileStreamsTest, OpenFilesAreBounded) {
  std::vector<std::uint64_t> handles;
  for (std::size_t i = 0; i < FileStreams::kMaxOpen; ++i) handles.push_back(openNew("f" + std::to_string(i)));
  auto refused = streams.open(downloads.string(), inside("one-more"), false);
  ASSERT_FALSE(refused.ok());
  EXPECT_FALSE(fs::exists(downloads / "one-more"));
  ASSERT_TRUE(streams.close(handles.front()).ok());
  EXPECT_TRUE(streams.open(downloads.string(), inside("one-more"), false).ok());
}

// A page reload drops the handles on the main thread while the writer may be appending.
TEST_F(FileStreamsTest, DroppingHandlesDuringAWriteLetsTheWriteFinish) {
  std::uint64_t handle = openNew("big.ndjson");
  const std::string piece(4 * 1024 * 1024, 'x');
  std::thread writer([&] {
    for (int i = 0; i < 8; ++i) {
      if (!streams.append(handle, piece).ok()) break;
    }
  });
  streams.closeAll();
  writer.join();
  EXPECT_EQ(fs::file_size(downloads / "big.ndjson") % piece.size(), 0u);
}

// Tasks posted to "the main loop" wait here until the test runs them.
class WaitingPoster final : public TaskPoster {
 public:
  void post(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    posted_.notify_all();
  }
  // Runs posted tasks until `count` have run.
  void run(std::size_t count) {
    for (std::size_t done = 0; done < count; ++done) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        posted_.wait(lock, [this] { return !tasks_.empty(); });
        task = std::move(tasks_.front());
        tasks_.erase(tasks_.begin());
      }
      task();
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::vector<std::function<void()>> tasks_;
};

// Bytes the page posts go through the file writer in the order they came; each answer comes on the
// main loop, a failed write with its reason.
TEST_F(FileStreamsTest, PostedAppendsAreWrittenInOrderAndAnsweredOnTheMainLoop) {
  std::uint64_t handle = openNew("posted.ndjson");
  WaitingPoster mainThread;
  std::vector<std::string> answers;
  {
    SerialWorker writer(4);
    const auto answer = [&answers](Status written) { answers.push_back(written.ok() ? "ok" : written.error()); };
    appendToDownloadsFile(streams, writer, mainThread, handle, std::string(1024 * 1024, 'a'), answer);
    appendToDownloadsFile(streams, writer, mainThread, handle, "b\n", answer);
    appendToDownloadsFile(streams, writer, mainThread, handle + 1, "lost\n", answer);
    EXPECT_TRUE(answers.empty()) << "answered before the main loop ran";
    mainThread.run(3);
  }
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0], "ok");
  EXPECT_EQ(answers[1], "ok");
  EXPECT_EQ(answers[2], "unknown file handle " + std::to_string(handle + 1));
  ASSERT_TRUE(streams.close(handle).ok());
  EXPECT_EQ(read(downloads / "posted.ndjson"), std::string(1024 * 1024, 'a') + "b\n");
}

}  // namespace
}  // namespace zentavo

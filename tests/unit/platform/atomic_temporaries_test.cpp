#include "platform/fs/atomic_temporaries.hpp"

#include "link_tree_fixture.hpp"
#include "platform/fs/atomic_write.hpp"
#include "platform/fs/path.hpp"

#include <algorithm>
#include <atomic>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <thread>
#include <vector>

namespace platform::fs {
namespace {

class AtomicTemporariesTest : public LinkTreeTest {
protected:
    void SetUp() override { make_dirs({"env", "outside"}); }

    HeldDir env() const { return HeldDir::open(at("env")).value(); }

    void write(std::string_view relative, std::string_view text = "x") const {
        ASSERT_TRUE(fs_write(at(relative), text).has_value()) << relative;
    }
};

TEST_F(AtomicTemporariesTest, NamesAreTheTargetsWithSixLettersOrDigits) {
    const std::string name = atomic_temp_name("env.toml");
    EXPECT_EQ(name.size(), std::string_view(".env.toml.tmp").size() + 6);
    EXPECT_TRUE(is_atomic_temp_name(name, "env.toml"));
    EXPECT_FALSE(is_atomic_temp_name(name, "bundra.toml"));
}

// Only a regular file named as a temporary of the target, that no writer holds, goes: a killed
// writer's. The rest stays, and a link's target is never touched.
TEST_F(AtomicTemporariesTest, OnlyAnAbandonedTemporaryOfTheTargetIsRemoved) {
    write("env/.env.toml.tmpAbC123");
    write("env/.env.toml.tmpLiVe12");
    const int live = ::open(at("env/.env.toml.tmpLiVe12").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);
    const std::vector<std::string> kept = {
        ".env.toml.tmpAbC12",    ".env.toml.tmpAbC1234", ".env.toml.tmp-bC123", ".other.toml.tmpAbC123",
        ".env.toml.tmpDiR123",   ".env.toml.tmpLnK123",  ".env.toml.tmpLiVe12", "env.toml",
    };
    for (const auto& name : kept) {
        if (name.ends_with("DiR123")) ASSERT_TRUE(fs_create_dir(at("env/" + name)).has_value());
        else if (name.ends_with("LnK123")) link("env/" + name, at("outside/victim"));
        else if (!name.ends_with("LiVe12")) write("env/" + name);
    }
    write("outside/victim", "victim");

    remove_abandoned_temporaries(env(), "env.toml");
    ::close(live);
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in("env"), expected);
    EXPECT_EQ(fs_read_to_string(at("outside/victim")).value(), "victim");
    // Its writer gone, the held one goes too.
    remove_abandoned_temporaries(env(), "env.toml");
    EXPECT_FALSE(exists("env/.env.toml.tmpLiVe12"));
}

// Opening a writer sweeps what killed writers of the same file left, whatever the file: only the
// abandoned regular temporaries go, never a live writer's, a link (nor what it leads to) or a
// directory of that name form, nor another file's.
TEST_F(AtomicTemporariesTest, AWriteSweepsTheAbandonedTemporariesOfItsFile) {
    write("outside/victim", "victim");
    for (const std::string name : {"bundra-lock.toml", ".project.json", ".meta.json", "bundra.toml"}) {
        SCOPED_TRACE(name);
        const std::string temp = "env/." + name + ".tmp";
        write(temp + "StaLe1");
        write(temp + "LiVe12");
        write("env/.other.tmpStaLe1");
        link(temp + "LnK123", at("outside/victim"));
        ASSERT_TRUE(fs_create_dir(at(temp + "DiR123")).has_value());
        const int live = ::open(at(temp + "LiVe12").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(live, LOCK_EX), 0);

        ASSERT_TRUE(fs_write_atomic_through_links(at("env/" + name), "new", std::vector<std::string>{at("env")}));
        ::close(live);
        std::vector<std::string> expected = {"." + name + ".tmpDiR123", "." + name + ".tmpLiVe12",
                                             "." + name + ".tmpLnK123", ".other.tmpStaLe1", name};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names_in("env"), expected);
        EXPECT_EQ(fs_read_to_string(at("outside/victim")).value(), "victim");
        for (const auto& left : {"LiVe12", "LnK123"}) ASSERT_TRUE(fs_remove_file(at(temp + left)).has_value());
        ASSERT_TRUE(fs_remove_dir(at(temp + "DiR123")).has_value());
        ASSERT_TRUE(fs_remove_file(at("env/" + name)).has_value());
    }
}

// Sweeps running all the time never take a temporary from a writer: every write lands, and
// nothing of the writes is left.
TEST_F(AtomicTemporariesTest, AWriterKeepsItsTemporaryWhileSweepsRun) {
    std::atomic<bool> stop{false};
    std::thread sweeper([&] {
        const HeldDir dir = env();
        while (!stop.load())
            remove_abandoned_temporaries(dir, "env.toml");
    });
    int written = 0;
    for (int run = 0; run < 300; ++run) {
        auto writer = AtomicFileWriter::open_in(env(), "env.toml", at("env/env.toml"));
        if (writer && writer->write(std::to_string(run)) && writer->commit()) ++written;
    }
    stop = true;
    sweeper.join();
    EXPECT_EQ(written, 300);
    EXPECT_EQ(names_in("env"), std::vector<std::string>{"env.toml"});
    EXPECT_EQ(fs_read_to_string(at("env/env.toml")).value(), "299");
}

} // namespace
} // namespace platform::fs

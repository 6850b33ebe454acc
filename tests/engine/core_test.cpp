// Pools, the random generator, tweens, files and formatting.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/files.h"
#include "engine/pool.h"
#include "engine/rng.h"
#include "engine/tween.h"

namespace {

// Record stored in the pool; the tests write non-zero values into both fields so they can check
// that allocation and release leave them zeroed.
struct Item {
    int a;
    float b;
};

// SetUp creates a fresh four-slot pool for each test, and TearDown calls pool_destroy_all so no
// pool registration carries over into the next test.
class PoolTest : public ::testing::Test {
protected:
    Pool pool{};
    void SetUp() override { ASSERT_TRUE(pool_create(&pool, sizeof(Item), 4)); }
    void TearDown() override { pool_destroy_all(); }
    // Turns a record pointer into its slot index from its byte offset into pool.items; a pointer 3
    // * item_size bytes in gives 3.
    int slot_of(void* p) { return int((uint8_t*)p - pool.items) / pool.item_size; }
};

TEST_F(PoolTest, RotatingCursorAndWrap) {
    Item* a = pool_new<Item>(&pool);
    Item* b = pool_new<Item>(&pool);
    pool_new<Item>(&pool);
    // Slots 0, 1 and 2 are taken; releasing slot 0 drops the count to 2.
    pool_release(&pool, a);
    // The search goes on from the cursor: slot 3, not the freed slot 0.
    Item* d = pool_new<Item>(&pool);
    EXPECT_EQ(slot_of(d), 3);
    // Then it wraps to slot 0.
    Item* e = pool_new<Item>(&pool);
    EXPECT_EQ(slot_of(e), 0);
    // Three allocations, one release and two more allocations give 3 - 1 + 2 = 4, so every slot is
    // in use.
    EXPECT_EQ(pool.count, 4);
    (void)b;
}

TEST_F(PoolTest, FullPoolRefusesAndRecordsAreZeroed) {
    Item* items[4];
    for (Item*& it : items) {
        it = pool_new<Item>(&pool);
        ASSERT_NE(it, nullptr);
        // A slot that has never been used reads zero; the reuse check further down covers a slot
        // that held data.
        EXPECT_EQ(it->a, 0);
        it->a = 7;
        it->b = 1.5f;
    }
    EXPECT_EQ(pool_alloc(&pool), nullptr);  // full: refused, not a hang
    pool_release(&pool, items[2]);
    // Release zeroes the record in place, which is why the test can still read it through the
    // stale pointer.
    EXPECT_EQ(items[2]->a, 0);
    EXPECT_EQ(items[2]->b, 0.0f);
    EXPECT_FALSE(pool_slot_used(&pool, 2));
    // Releasing something that is not a used slot changes nothing.
    pool_release(&pool, items[2]);
    int outside = 0;
    pool_release(&pool, &outside);
    // A pointer one byte into a used slot is not the start of a slot, so it is ignored as well.
    pool_release(&pool, (uint8_t*)items[1] + 1);
    // Only the first release of items[2] counted: 4 - 1 = 3.
    EXPECT_EQ(pool.count, 3);
    Item* again = pool_new<Item>(&pool);
    // Slot 2 is the only free one, so the next allocation must land there, zeroed again.
    EXPECT_EQ(again, items[2]);
    EXPECT_EQ(again->a, 0);
}

TEST_F(PoolTest, DestroyAndRecreateRegistersAgain) {
    // The count already includes the pool made in SetUp.
    uint16_t before = pool_registry.count;
    pool_new<Item>(&pool)->a = 5;
    pool_destroy(&pool);
    EXPECT_EQ(pool.capacity, 0);
    EXPECT_EQ(pool.items, nullptr);
    EXPECT_EQ(pool_registry.count, before - 1);
    pool_destroy(&pool);  // a pool never created is left alone
    ASSERT_TRUE(pool_create(&pool, sizeof(Item), 4));
    // Creating the pool again registers it once more and restores the count taken at the start.
    EXPECT_EQ(pool_registry.count, before);
    // Slot 0 held 5 before the destroy, yet the recreated pool hands it out as zero.
    EXPECT_EQ(pool_new<Item>(&pool)->a, 0);
    EXPECT_EQ(pool.count, 1);
}

TEST(Rng, SeedingUses6069) {
    // Seed 1 makes the first three state words 1, 6069 and 6069 squared. An index of 624 means the
    // next draw regenerates the whole state first.
    rng_seed(1);
    EXPECT_EQ(rng.state[0], 1u);
    EXPECT_EQ(rng.state[1], 6069u);
    EXPECT_EQ(rng.state[2], 6069u * 6069u);
    EXPECT_EQ(rng.index, 624u);
}

TEST(Rng, MatchesMt19937RecurrenceAndTempering) {
    // std::mt19937 shares the recurrence and tempering; only the seeding
    // differs, so give it our seeded state and compare several regenerations.
    rng_seed(12345);
    std::seed_seq none{};
    std::mt19937 ref;
    {
        // Feed ref our state through its stream operator.
        std::string state;
        // The stream form of mt19937 is the 624 state words followed by the index. An index of 624
        // makes ref regenerate on its first call, just as rng does.
        for (int i = 0; i < 624; i++) state += std::to_string(rng.state[i]) + " ";
        state += "624";
        std::istringstream in(state);
        in >> ref;
    }
    // 2000 draws span four regenerations of the 624-word state, at draws 1, 625, 1249 and 1873.
    for (int i = 0; i < 2000; i++) ASSERT_EQ(rng_next_u32(), ref()) << i;
    (void)none;
}

TEST(Rng, FloatsInClosedUnitRangeAndRepeatable) {
    rng_seed(99);
    float first[8];
    for (float& f : first) f = rng_float();
    // Reseeding with 99 must replay the same eight floats in the same order.
    rng_seed(99);
    for (float f : first) EXPECT_EQ(rng_float(), f);
    for (int i = 0; i < 10000; i++) {
        float f = rng_float();
        ASSERT_GE(f, 0.0f);
        ASSERT_LE(f, 1.0f);
    }
}

class TweenTest : public ::testing::Test {
protected:
    void TearDown() override { pool_destroy_all(); }
};

// These are globals because the done callbacks take no arguments and can only report through
// shared state.
int done_calls;
float chained;
void on_done_count() { done_calls++; }

TEST_F(TweenTest, EndsExactlyOnTargetAndCallsDoneOnce) {
    float x = 2.0f;
    done_calls = 0;
    ASSERT_TRUE(tween_start(&x, 12.0f, 1.0f, ease_out_quad, on_done_count));
    // Nine steps of 0.1 s leave the one-second tween just short of its end.
    for (int i = 0; i < 9; i++) tween_advance(0.1f);
    EXPECT_LT(x, 12.0f);
    EXPECT_EQ(done_calls, 0);
    // The tenth step reaches the duration. x must then equal 12 exactly, not a float sum close to
    // it, and done is called once.
    tween_advance(0.1f);
    EXPECT_EQ(x, 12.0f);
    EXPECT_EQ(done_calls, 1);
    EXPECT_EQ(tween_count(), 0);
    // With no tween running, a further advance must not call done again.
    tween_advance(0.1f);
    EXPECT_EQ(done_calls, 1);
}

TEST_F(TweenTest, OvershootWritesEaseOneAndCancelLeavesValue) {
    float x = 0.0f, y = 0.0f;
    tween_start(&x, 1.0f, 0.15f, ease_out_quad, nullptr);
    tween_start(&y, 10.0f, 1.0f, ease_out_quad, nullptr);
    tween_advance(0.1f);
    float y_mid = y;
    tween_advance(0.1f);  // x has 0.05 s left: ends on exactly 1
    EXPECT_EQ(x, 1.0f);
    tween_cancel(&y);
    tween_advance(0.1f);
    // y moved on during the advance before the cancel, so it sits above y_mid; after the cancel it
    // must stay where it stopped.
    EXPECT_GT(y, y_mid);
    float y_stop = y;
    tween_advance(0.5f);
    EXPECT_EQ(y, y_stop);
    EXPECT_EQ(tween_count(), 0);
}

// A done callback that starts a new tween from inside tween_advance.
void start_chained() { tween_start(&chained, 5.0f, 1.0f, ease_out_quad, nullptr); }

TEST_F(TweenTest, OnDoneMayStartAnotherTween) {
    float x = 0.0f;
    chained = 0.0f;
    tween_start(&x, 1.0f, 0.1f, ease_out_quad, start_chained);
    tween_advance(0.1f);
    EXPECT_EQ(x, 1.0f);
    // x's tween has ended and the chained tween survives, which shows that a tween started during
    // the callback is kept.
    EXPECT_EQ(tween_count(), 1);
}

TEST_F(TweenTest, FullPoolRefusesTheTween) {
    float vals[TWEEN_CAPACITY + 1] = {};
    for (int i = 0; i < TWEEN_CAPACITY; i++)
        ASSERT_TRUE(tween_start(&vals[i], 1.0f, 1.0f, ease_out_quad, nullptr));
    // With all TWEEN_CAPACITY slots filled, the next start returns false and the count stays at
    // capacity.
    EXPECT_FALSE(tween_start(&vals[TWEEN_CAPACITY], 1.0f, 1.0f, ease_out_quad, nullptr));
    EXPECT_EQ(tween_count(), TWEEN_CAPACITY);
}

TEST(Files, FormatIntoCuts) {
    char buf[8];
    // Twenty characters into an 8-byte buffer keep the first 7 plus the terminator.
    format_into(buf, sizeof buf, "%s", "01234567890123456789");
    EXPECT_STREQ(buf, "0123456");
    char one[1] = {'x'};
    // A one-byte buffer has room only for the terminator, so 'x' is overwritten with NUL.
    format_into(one, 1, "abc");
    EXPECT_EQ(one[0], '\0');
}

TEST(Files, AssetPathAndReadWhole) {
    asset_path("fonts/a.ttf");
    EXPECT_STREQ(path_buffer, ".//fonts/a.ttf");

    std::string very_long(3000, 'a');
    asset_path(very_long.c_str());
    // A 3000-character name is cut to PATH_BUFFER_SIZE - 1 characters plus the terminator.
    EXPECT_EQ(strlen(path_buffer), size_t(PATH_BUFFER_SIZE - 1));

    char tmpl[] = "/tmp/files_test_XXXXXX";
    int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    close(fd);
    // file_read_whole takes no path argument and reads whatever path_buffer holds, so the temp
    // name is written there first.
    format_into(path_buffer, PATH_BUFFER_SIZE, "%s", tmpl);
    // 77 is a marker that an empty file must overwrite with 0.
    uint32_t size = 77;
    char* data = file_read_whole(&size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 0u);
    // Even an empty read returns a buffer holding a NUL.
    EXPECT_EQ(data[0], '\0');
    free(data);

    FILE* f = fopen(tmpl, "wb");
    // The bytes include CR LF and an embedded NUL, to show that the read is binary and does not
    // stop at the NUL.
    fwrite("a\r\nb\0c", 1, 6, f);
    fclose(f);
    data = file_read_whole(&size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(memcmp(data, "a\r\nb\0c", 7), 0);  // raw bytes plus the NUL
    free(data);
    remove(tmpl);

    // The file has been removed, so the read fails and the size passed in stays at 5.
    size = 5;
    EXPECT_EQ(file_read_whole(&size), nullptr);
    EXPECT_EQ(size, 5u);
}

// What start-up meets under a data or saved file's name: only a regular
// file, and only up to the size limit, is read; anything else fails at once
// (a FIFO without a writer would block an ordinary open for good) and says
// why.
TEST(Files, OnlyRegularFilesWithinTheLimitAreRead) {
    char dir[] = "/tmp/files_test_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string d = dir;
    ASSERT_EQ(mkfifo((d + "/fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((d + "/dir").c_str(), 0700), 0);
    FILE* f = fopen((d + "/huge").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("head", f);
    fclose(f);
    // truncate makes the file one byte over FILE_READ_MAX without writing that data, and its first
    // four bytes are still "head".
    ASSERT_EQ(truncate((d + "/huge").c_str(), off_t(FILE_READ_MAX) + 1), 0);  // sparse
    // The link target is relative, so it resolves inside the temp directory.
    ASSERT_EQ(symlink("huge", (d + "/link").c_str()), 0);

    struct Case {
        const char* name;
        const char* whole_problem;  // nullptr: file_read_whole reads it
        int32_t prefix;             // what file_read_prefix of 4 bytes returns
        bool missing;
    } cases[] = {
        {"fifo", "not a regular file", -1, false},
        {"dir", "not a regular file", -1, false},
        {"huge", "larger than 64 MiB", 4, false},
        {"link", "larger than 64 MiB", 4, false},  // a link is followed to what it names
        {"absent", "no such file", -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        format_into(path_buffer, PATH_BUFFER_SIZE, "%s/%s", dir, c.name);
        // 5 is a marker that every failing read must leave untouched.
        uint32_t size = 5;
        char* data = file_read_whole(&size);
        EXPECT_EQ(data, nullptr);
        free(data);
        EXPECT_EQ(size, 5u);
        EXPECT_STREQ(file_read_problem(), c.whole_problem);
        EXPECT_EQ(file_read_missing(), c.missing);

        uint8_t head[8] = {};
        // The prefix read still returns 4 bytes for huge and link despite the size limit.
        EXPECT_EQ(file_read_prefix(head, 4), c.prefix);
        if (c.prefix == 4) {
            EXPECT_EQ(memcmp(head, "head", 4), 0);
        } else {
            EXPECT_EQ(file_read_missing(), c.missing);
        }
    }
    // rm -rf removes the FIFO, the directory, the sparse file and the link in one step.
    const std::string cmd = "rm -rf " + d;
    EXPECT_EQ(system(cmd.c_str()), 0);
}

}  // namespace

#include "platform/text/packed_texts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace platform::text {
namespace {

using Texts = std::vector<std::string>;

// Lists on both sides of what a value holds in itself (30 bytes of one text, fewer as there are
// more texts) and well past it; empty texts count as texts.
const std::vector<Texts> kLists = {
    {},
    {""},
    {"", ""},
    {"pkg:bundra/bench/pkg123"},
    {std::string(30, 'a')},
    {std::string(31, 'a')},
    {"A0", "B0"},
    {std::string(14, 'x'), std::string(14, 'y')},
    {std::string(14, 'x'), std::string(15, 'y')},
    {"a", "", "b", "", "c", "", "d", "", "e", "", "f", "", "g", "", "h", "", "i"},
    {"urn:kpar:one", "pkg:bundra/acme/one", "pkg:bundra/acme/one-alias", std::string(300, 'z')},
    {std::string(1000, 'q')},
};

PackedTexts pushed(const Texts& texts) {
    PackedTexts packed;
    for (const std::string& text : texts)
        packed.push_back(text);
    return packed;
}

void expect_holds(const PackedTexts& packed, const Texts& texts) {
    ASSERT_EQ(packed.size(), texts.size());
    EXPECT_EQ(packed.empty(), texts.empty());
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(packed[i], texts[i]) << "text " << i;
        bytes += texts[i].size();
    }
    EXPECT_EQ(packed.total_bytes(), bytes);
    EXPECT_EQ(packed.to_strings(), texts);
    EXPECT_EQ(Texts(packed.begin(), packed.end()), texts);
    if (!texts.empty()) {
        EXPECT_EQ(packed.front(), texts.front());
        EXPECT_EQ(packed.back(), texts.back());
    }
}

// Every way of filling a list gives the same texts, and copies and moves keep them: a copy
// stands apart from its original, a moved-from list is empty and usable again.
TEST(PackedTexts, HoldsItsTextsHoweverFilledCopiedOrMoved) {
    for (const Texts& texts : kLists) {
        SCOPED_TRACE(testing::PrintToString(texts));
        const PackedTexts packed = pushed(texts);
        expect_holds(packed, texts);
        expect_holds(PackedTexts(texts), texts);

        std::size_t bytes = 0;
        for (const std::string& text : texts)
            bytes += text.size();
        PackedTexts reserved;
        reserved.reserve(texts.size(), bytes);
        for (const std::string& text : texts)
            reserved.push_back(text);
        expect_holds(reserved, texts);

        PackedTexts copy = packed;
        EXPECT_EQ(copy, packed);
        copy.push_back("added");
        expect_holds(packed, texts);
        copy = packed;
        expect_holds(copy, texts);
        const PackedTexts& self = copy;
        copy = self;
        expect_holds(copy, texts);

        PackedTexts moved = std::move(copy);
        expect_holds(moved, texts);
        expect_holds(copy, {}); // NOLINT(bugprone-use-after-move): a moved-from list is empty
        copy.push_back("again");
        expect_holds(copy, {"again"});
        copy = std::move(moved);
        expect_holds(copy, texts);

        PackedTexts cleared = packed;
        cleared.clear();
        expect_holds(cleared, {});
        cleared.push_back("after");
        expect_holds(cleared, {"after"});
    }
}

TEST(PackedTexts, KeepsEachTextWhateverItWasCopiedFrom) {
    PackedTexts texts;
    std::string source = "first";
    texts.push_back(source);
    source = "overwritten";
    texts.push_back("");
    texts.push_back(std::string(100, 'x'));
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "first");
    EXPECT_EQ(texts[1], "");
    EXPECT_EQ(texts[2], std::string(100, 'x'));
}

// Equality and order are those of the list of texts, whichever way each side keeps them: a list
// grown through a large reservation equals one that fits in the value.
TEST(PackedTexts, ComparesAsTheListOfItsTexts) {
    for (const Texts& a : kLists) {
        PackedTexts roomy;
        roomy.reserve(64, 4096);
        for (const std::string& text : a)
            roomy.push_back(text);
        for (const Texts& b : kLists) {
            SCOPED_TRACE(testing::PrintToString(a) + " against " + testing::PrintToString(b));
            const PackedTexts packed = pushed(b);
            EXPECT_EQ(roomy == packed, a == b);
            EXPECT_EQ(packed == roomy, a == b);
            EXPECT_EQ(roomy == b, a == b);
            EXPECT_EQ(roomy <=> packed, a <=> b);
        }
    }
}

// As a value it behaves as the list of its texts would: the same texts split differently are not
// equal, empty texts count, and sorting and erasing give what they give on strings.
TEST(PackedTexts, BehavesAsTheListOfItsTexts) {
    EXPECT_EQ((PackedTexts{"ab", "c"}), (PackedTexts{"ab", "c"}));
    EXPECT_NE((PackedTexts{"ab", "c"}), (PackedTexts{"a", "bc"}));
    EXPECT_NE((PackedTexts{"a"}), (PackedTexts{"a", ""}));
    EXPECT_EQ((PackedTexts{"a", ""}), (std::vector<std::string>{"a", ""}));
    EXPECT_NE((PackedTexts{"a"}), (std::vector<std::string>{"a", "b"}));

    const std::vector<std::string> mixed = {"urn:b", "", "urn:a", "\xc3\xa9", "urn:a", "Z"};
    PackedTexts sorted(mixed);
    sorted.sort();
    std::vector<std::string> expected = mixed;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected);
    EXPECT_LT((PackedTexts{"a", "b"}), (PackedTexts{"a", "c"}));

    PackedTexts erased(mixed);
    const PackedTexts copy = erased;
    erased.erase("urn:a");
    EXPECT_EQ(erased, (std::vector<std::string>{"urn:b", "", "\xc3\xa9", "Z"}));
    EXPECT_EQ(copy, mixed);
    EXPECT_TRUE(copy.contains("") && !erased.contains("urn:a"));
    EXPECT_EQ(std::vector<std::string>(erased.begin(), erased.end()), erased.to_strings());
}

// Erasing takes out every equal text and keeps the rest in order, in lists kept in the value and
// allocated ones alike, also when the text to take out is one of the list's own.
TEST(PackedTexts, ErasesEveryEqualTextEvenItsOwn) {
    const std::string long_text(40, 'l');
    struct Case {
        Texts before;
        std::size_t own; // the position of the text to erase, given as the list's own view
        Texts after;
    };
    const std::vector<Case> cases = {
        {{"a"}, 0, {}},
        {{"a", "b", "a"}, 2, {"b"}},
        {{"", "x", ""}, 0, {"x"}},
        {{"x", "", "y"}, 0, {"", "y"}},
        {{long_text, "b", long_text, "c"}, 0, {"b", "c"}},
        {{"b", long_text, "c", long_text, long_text}, 3, {"b", "c"}},
        {{long_text, "b"}, 1, {long_text}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.before));
        PackedTexts by_own = pushed(c.before);
        by_own.erase(by_own[c.own]);
        expect_holds(by_own, c.after);
        PackedTexts by_copy = pushed(c.before);
        by_copy.erase(c.before[c.own]);
        expect_holds(by_copy, c.after);
        by_copy.push_back("next");
        Texts grown = c.after;
        grown.push_back("next");
        expect_holds(by_copy, grown);
    }
    PackedTexts untouched{"a", "b"};
    untouched.erase("c");
    expect_holds(untouched, {"a", "b"});
}

// A list given one of its own texts copies it before it moves to a larger room.
// Appending a whole list, to an empty list or after texts already there, gives what pushing each
// text gives.
TEST(PackedTexts, AppendsAListAsPushesWould) {
    for (const Texts& before : kLists)
        for (const Texts& appended : kLists) {
            SCOPED_TRACE(testing::PrintToString(before) + " + " + testing::PrintToString(appended));
            PackedTexts texts = pushed(before);
            const std::vector<std::string_view> views(appended.begin(), appended.end());
            texts.append(views);
            Texts expected = before;
            expected.insert(expected.end(), appended.begin(), appended.end());
            ASSERT_NO_FATAL_FAILURE(expect_holds(texts, expected));
        }
}

TEST(PackedTexts, PushesItsOwnTextsAcrossGrowth) {
    PackedTexts texts;
    texts.push_back("0123456789");
    Texts expected = {"0123456789"};
    for (int i = 0; i < 40; ++i) {
        texts.push_back(texts[texts.size() / 2]);
        expected.push_back(expected[expected.size() / 2]);
        ASSERT_NO_FATAL_FAILURE(expect_holds(texts, expected));
    }
}

// After a reservation, the texts pushed within it stay where they are: one room, taken once.
TEST(PackedTexts, ReservedRoomIsNotMovedByPushes) {
    for (const std::size_t count : {std::size_t{1}, std::size_t{3}, std::size_t{40}}) {
        const std::string text(count == 1 ? 31 : 20, 't');
        PackedTexts texts;
        texts.reserve(count, count * text.size());
        texts.push_back(text);
        const char* first = texts.front().data();
        for (std::size_t i = 1; i < count; ++i)
            texts.push_back(text);
        EXPECT_EQ(texts.front().data(), first) << count;
        EXPECT_EQ(texts.size(), count);
        // A smaller reservation later changes nothing.
        texts.reserve(1, 1);
        EXPECT_EQ(texts.front().data(), first) << count;
    }
    // Growing past the room keeps every text.
    PackedTexts grown;
    grown.reserve(2, 4);
    Texts expected;
    for (int i = 0; i < 100; ++i) {
        expected.push_back(std::string(static_cast<std::size_t>(i % 7), static_cast<char>('a' + i % 26)));
        grown.push_back(expected.back());
    }
    expect_holds(grown, expected);
}

// Lists cut from one pool, enough of them for several chunks, each list of every shape: each holds
// its texts after the pool is gone, and changing one (growing past its room, erasing, refilling
// its room, sorting, being copied over or moved) leaves its neighbours as they were. The lists are
// dropped on two threads; the sanitizer build sees a chunk freed too early or never.
TEST(PackedTexts, ListsCutFromAPoolStandAlone) {
    std::vector<Texts> shapes = kLists;
    shapes.push_back({std::string(500, 'm'), std::string(523, 'n')}); // the largest a chunk takes
    shapes.push_back({std::string(500, 'm'), std::string(524, 'n')}); // one byte past it
    std::vector<Texts> expected;
    auto lists = std::make_unique<std::vector<PackedTexts>>();
    {
        PackedTextsPool pool;
        for (int round = 0; round < 20; ++round)
            for (const Texts& texts : shapes) {
                const std::vector<std::string_view> views(texts.begin(), texts.end());
                lists->emplace_back().append(views, pool);
                expected.push_back(texts);
            }
    }
    const auto expect_all = [&] {
        for (std::size_t i = 0; i < lists->size(); ++i)
            ASSERT_NO_FATAL_FAILURE(expect_holds((*lists)[i], expected[i])) << "list " << i;
    };
    ASSERT_NO_FATAL_FAILURE(expect_all());

    // Each list of a round changed one way, and no other list with it.
    const auto each_of_round = [&](std::size_t round, auto&& how) {
        for (std::size_t at = round * shapes.size(); at < (round + 1) * shapes.size(); ++at) {
            how((*lists)[at], expected[at], at);
            ASSERT_NO_FATAL_FAILURE(expect_all()) << "after changing list " << at;
        }
    };
    each_of_round(0, [](PackedTexts& list, Texts& texts, std::size_t) {
        list.push_back("grown past the room it was cut");
        texts.push_back("grown past the room it was cut");
    });
    each_of_round(1, [](PackedTexts& list, Texts& texts, std::size_t) {
        if (texts.empty()) return;
        const std::string first = texts.front();
        list.erase(first);
        std::erase(texts, first);
    });
    each_of_round(2, [](PackedTexts& list, Texts& texts, std::size_t) { // refilled within its room, to its end
        if (texts.empty()) return;
        const std::size_t bytes = list.total_bytes();
        list.clear();
        list.push_back(std::string(bytes, 'r'));
        texts = {std::string(bytes, 'r')};
    });
    each_of_round(7, [](PackedTexts& list, Texts& texts, std::size_t) { // refilled past its room
        const std::string past(list.total_bytes() + 4 * (list.size() + 1), 'p');
        list.clear();
        list.push_back(past);
        texts = {past};
    });
    each_of_round(3, [](PackedTexts& list, Texts& texts, std::size_t) {
        list.sort();
        std::sort(texts.begin(), texts.end());
    });
    const std::size_t source = 4 * shapes.size() + 10;
    each_of_round(5, [&](PackedTexts& list, Texts& texts, std::size_t) {
        list = (*lists)[source];
        texts = expected[source];
    });
    each_of_round(6, [&](PackedTexts& list, Texts& texts, std::size_t at) {
        list = std::move((*lists)[at + shapes.size()]);
        texts = std::exchange(expected[at + shapes.size()], {});
    });

    // Every other list dropped on another thread, the rest here.
    std::vector<PackedTexts> elsewhere;
    for (std::size_t i = 0; i < lists->size(); i += 2)
        elsewhere.push_back(std::move((*lists)[i]));
    std::thread other([dropped = std::move(elsewhere)]() mutable { dropped.clear(); });
    lists.reset();
    other.join();
}

} // namespace
} // namespace platform::text

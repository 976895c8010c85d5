/*
 * Checks growth, removal and copying in CMOXTArray, ownership in CMOXTArrayManagedPointers, and
 * the hashes of CMOXTHash and CMOXTStringHash. The array calls checked here return 0 on success
 * and 1 when there is no such element to remove. Two helpers make hidden effects countable:
 * CCountingArray counts calls to RemoveLast, and STracked counts destructions in an int owned by
 * the test.
 */
#include "toolkit/MOXTArray.h"
#include "toolkit/MOXTHash.h"
#include "toolkit/MOXTString.h"
#include "toolkit/MOXTStringHash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

TEST(MOXTArray, CapacityGrowth)
{
    CMOXTArray<int> a;
    EXPECT_EQ(a.GetSize(), 0u);
    EXPECT_EQ(a.GetCapacity(), 16u);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(a.AddLast(i), 0u);
    }
    EXPECT_EQ(a.GetCapacity(), 16u);
    // The seventeenth element no longer fits, and the capacity doubles from 16 to 32.
    a.AddLast(16);
    EXPECT_EQ(a.GetCapacity(), 32u);
    EXPECT_EQ(a.GetSize(), 17u);
    for (unsigned int i = 0; i < a.GetSize(); ++i)
    {
        EXPECT_EQ(a[i], static_cast<int>(i));
    }

    // Each request starts from capacity 16. Growth at least doubles, so 17 and 20 both give 32
    // while 40 is taken as it is; 8 and 16 leave the capacity alone.
    struct Case
    {
        unsigned int request, expected;
    } cases[] = {{40, 40}, {20, 32}, {8, 16}, {16, 16}, {17, 32}};
    for (const Case& c : cases)
    {
        CMOXTArray<int> b;
        EXPECT_EQ(b.SetCapacity(c.request), 0u);
        EXPECT_EQ(b.GetCapacity(), c.expected) << c.request;
    }
}

TEST(MOXTArray, SpareElementsAreDefaultConstructed)
{
    CMOXTArray<int> a;
    a.SetCapacity(40);
    // The size is still 0 here: operator[] is used up to the capacity, not just up to the size.
    for (unsigned int i = 0; i < a.GetCapacity(); ++i)
    {
        EXPECT_EQ(a[i], 0);
    }
}

TEST(MOXTArray, RemoveTable)
{
    // An index equal to the size is refused just like one far beyond it, and the content stays as
    // it was. A successful removal closes the gap and keeps the order of the rest.
    struct Case
    {
        std::vector<std::string> before;
        unsigned int index;
        unsigned int result;
        std::vector<std::string> after;
    } cases[] = {
        {{}, 0, 1, {}},
        {{"a", "b", "c"}, 5, 1, {"a", "b", "c"}},
        {{"a", "b", "c"}, 3, 1, {"a", "b", "c"}},
        {{"a", "b", "c"}, 1, 0, {"a", "c"}},
        {{"a", "b", "c"}, 0, 0, {"b", "c"}},
        {{"a", "b", "c"}, 2, 0, {"a", "b"}},
    };
    for (const Case& c : cases)
    {
        CMOXTArray<CMOXTString> a;
        for (const std::string& s : c.before)
        {
            a.AddLast(CMOXTString(s.c_str()));
        }
        EXPECT_EQ(a.Remove(c.index), c.result);
        ASSERT_EQ(a.GetSize(), c.after.size());
        for (unsigned int i = 0; i < a.GetSize(); ++i)
        {
            EXPECT_EQ(std::string(a[i].c_str()), c.after[i]);
        }
    }
    CMOXTArray<int> empty;
    EXPECT_EQ(empty.RemoveLast(), 1u);
}

namespace
{

// Records which removal ran, to show that removing the last element goes through the virtual RemoveLast.
class CCountingArray : public CMOXTArray<int>
{
public:
    // Forwards to the base after counting, so the element is really removed and the size checks
    // still hold.
    unsigned int RemoveLast() override
    {
        ++removeLastCalls;
        return CMOXTArray<int>::RemoveLast();
    }
    int removeLastCalls = 0;
};

// The counter must outlive every object that points to it, so the tests declare it outside the
// scope that holds the array.
struct STracked
{
    explicit STracked(int* counter) : m_counter(counter) {}
    ~STracked() { ++*m_counter; }
    int* m_counter;
};

// The fallback, chosen when the specialisation below does not apply.
template <typename A, typename = void> struct HasCopy : std::false_type
{
};
// Applies only if calling Copy with a const A& compiles; otherwise substitution fails quietly and
// the result is false.
template <typename A>
struct HasCopy<A, std::void_t<decltype(std::declval<A&>().Copy(std::declval<const A&>()))>> : std::true_type
{
};

} // namespace

TEST(MOXTArray, RemoveOfTheLastElementDispatchesToRemoveLast)
{
    CCountingArray a;
    a.AddLast(1);
    a.AddLast(2);
    a.AddLast(3);
    EXPECT_EQ(a.Remove(1), 0u);
    EXPECT_EQ(a.removeLastCalls, 0);
    // The first removal left {1, 3}, so index 1 is now the last element and the override has to
    // run.
    EXPECT_EQ(a.Remove(1), 0u);
    EXPECT_EQ(a.removeLastCalls, 1);
    EXPECT_EQ(a.GetSize(), 1u);
}

TEST(MOXTArray, CopiesAreDeepAndClearKeepsStorage)
{
    CMOXTArray<CMOXTString> a;
    a.AddLast(CMOXTString("one"));
    a.AddLast(CMOXTString("two"));
    // Asking for 20 gives 32, a capacity that two elements would not need, so the copies below
    // show that capacity is carried over too.
    a.SetCapacity(20);

    CMOXTArray<CMOXTString> b(a);
    EXPECT_EQ(b.GetSize(), 2u);
    EXPECT_EQ(b.GetCapacity(), 32u);
    // Different text pointers show that the copy has its own strings.
    EXPECT_NE(b[0].c_str(), a[0].c_str());

    CMOXTArray<CMOXTString> c;
    c.AddLast(CMOXTString("x"));
    c.Copy(a);
    EXPECT_EQ(c.GetSize(), 2u);
    EXPECT_EQ(c.GetCapacity(), 32u);
    EXPECT_TRUE(c[1] == "two");
    // Self-assignment must not release the content before it has been copied.
    c = c;
    EXPECT_TRUE(c[1] == "two");

    a[0] = "changed";
    EXPECT_TRUE(b[0] == "one");

    b.Clear();
    EXPECT_EQ(b.GetSize(), 0u);
    EXPECT_EQ(b.GetCapacity(), 32u);
    b.AddLast(CMOXTString("three"));
    EXPECT_TRUE(b[0] == "three");

    // Adding an element of the array to itself across a reallocation.
    CMOXTArray<CMOXTString> grow;
    for (int i = 0; i < 16; ++i)
    {
        grow.AddLast(CMOXTString("e"));
    }
    // The array is full, so this call reallocates while its argument refers to an element in the
    // old storage; the value has to survive until it is copied.
    grow.AddLast(grow[3]);
    EXPECT_TRUE(grow[16] == "e");
}

TEST(MOXTArrayManagedPointers, DeletesWhatItRemovesAndOwns)
{
    int deleted = 0;
    {
        CMOXTArrayManagedPointers<STracked> a;
        EXPECT_EQ(a.Remove(0), 1u);
        EXPECT_EQ(a.RemoveLast(), 1u);
        for (int i = 0; i < 4; ++i)
        {
            a.AddLast(new STracked(&deleted));
        }
        a.AddLast(nullptr);
        // Remembered so that the check after Remove(1) can show the same pointer moved from index
        // 2 to index 1 without being deleted.
        STracked* third = a[2];
        EXPECT_EQ(a.Remove(1), 0u);
        EXPECT_EQ(deleted, 1);
        EXPECT_EQ(a[1], third);
        EXPECT_EQ(a.Remove(9), 1u);
        EXPECT_EQ(a.RemoveLast(), 0u); // the null pointer
        EXPECT_EQ(deleted, 1);
        // Five entries less the removed one and the null leave three, so index 2 is the last.
        EXPECT_EQ(a.Remove(2), 0u); // the last: through RemoveLast
        EXPECT_EQ(deleted, 2);
        EXPECT_EQ(a.GetSize(), 2u);
    }
    // The two objects still held are deleted when the array goes out of scope, which brings the
    // count from 2 to 4.
    EXPECT_EQ(deleted, 4);
}

TEST(MOXTArrayManagedPointers, ClearDeletesAndCopyIsNotOffered)
{
    // These are checked at compile time: if the owning array ever offered Copy, the test would not
    // build.
    static_assert(HasCopy<CMOXTArray<int*>>::value, "the plain array copies");
    static_assert(!HasCopy<CMOXTArrayManagedPointers<STracked>>::value, "two arrays cannot own one object");
    int deleted = 0;
    {
        CMOXTArrayManagedPointers<STracked> a;
        for (int i = 0; i < 3; ++i)
        {
            a.AddLast(new STracked(&deleted));
        }
        CMOXTArray<STracked*>& plain = a;
        plain.Clear(); // through the base as well
        EXPECT_EQ(deleted, 3);
        EXPECT_EQ(a.GetSize(), 0u);
        // The array stays usable after Clear, and this fourth object is deleted by the destructor.
        a.AddLast(new STracked(&deleted));
    }
    EXPECT_EQ(deleted, 4);
}

TEST(MOXTHash, Fnv1MultipliesBeforeXor)
{
    // For "a", the FNV offset basis times the prime gives 0x050C5D1F, and XOR with 0x61 gives
    // 0x050C5D7E. Empty text is expected to hash to 0, not to the offset basis. The "[EFFECT]" row
    // takes its value from Compute, so it checks that the constructors agree with Compute, not a
    // fixed number.
    struct Case
    {
        const char* text;
        uint32_t expected;
    } cases[] = {
        {"", 0u},
        {"a", 0x050C5D7Eu},
        {"foobar", 0x31F0B262u},
        {"[EFFECT]", CMOXTHash::Compute("[EFFECT]", 8)},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CMOXTHash(c.text).GetHash(), c.expected) << c.text;
        EXPECT_EQ(CMOXTHash(CMOXTString(c.text)).GetHash(), c.expected) << c.text;
        EXPECT_EQ(CMOXTStringHash(c.text).Hash(), c.expected) << c.text;
    }
    EXPECT_NE(CMOXTHash("a").GetHash(), 0xE40C292Cu); // the FNV-1a value
    EXPECT_EQ(CMOXTHash().GetHash(), 0u);
    EXPECT_EQ(CMOXTHash(static_cast<const char*>(nullptr)).GetHash(), 0u);

    // A block given by pointer and count must hash like the text "a", whose one byte is 0x61.
    const uint32_t block = 0x61u;
    EXPECT_EQ(CMOXTHash(&block, 1).GetHash(), 0x050C5D7Eu);
    const unsigned char zeros[2] = {0, 0};
    EXPECT_NE(CMOXTHash(zeros, 2).GetHash(), 0u); // a non-empty block is hashed even when all zero
    EXPECT_TRUE(CMOXTHash("a") == CMOXTHash(CMOXTString("a")));
    EXPECT_TRUE(CMOXTHash("a") != CMOXTHash("b"));
}

TEST(MOXTStringHash, EqualityByHashButTextByText)
{
    const CMOXTStringHash empty;
    EXPECT_EQ(empty.Hash(), 0u);
    EXPECT_TRUE(empty.String().empty());

    // "anrnw" and "a6pba" collide under 32-bit FNV-1.
    const CMOXTStringHash a("anrnw");
    const CMOXTStringHash b("a6pba");
    // Asserted first, because the comparisons below show nothing unless the two hashes really
    // collide. Against another CMOXTStringHash or a CMOXTHash only the hash counts, so the
    // different texts are equal; against a C string or CMOXTString the text decides.
    ASSERT_EQ(a.Hash(), b.Hash());
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_FALSE(a == "a6pba");
    EXPECT_TRUE(a == "anrnw");
    EXPECT_FALSE(a == CMOXTString("a6pba"));
    EXPECT_TRUE(a == CMOXTHash("a6pba"));

    // The hash must follow the whole text after every change. Appending null changes nothing, and
    // assigning an empty string brings the hash back to 0.
    CMOXTStringHash grow("a");
    grow.append("b");
    EXPECT_EQ(grow.Hash(), CMOXTHash("ab").GetHash());
    grow.append(static_cast<const char*>(nullptr));
    EXPECT_EQ(grow.Hash(), CMOXTHash("ab").GetHash());
    grow.append(CMOXTString("c"));
    EXPECT_STREQ(grow.c_str(), "abc");
    EXPECT_EQ(grow.Hash(), CMOXTHash("abc").GetHash());
    grow.assign("z");
    EXPECT_EQ(grow.Hash(), CMOXTHash("z").GetHash());
    grow.assign(CMOXTString());
    EXPECT_EQ(grow.Hash(), 0u);

    // Only the first three characters are taken, and the hash covers just those.
    const CMOXTStringHash part("abcdef", 3);
    EXPECT_STREQ(part.c_str(), "abc");
    EXPECT_EQ(part.Hash(), CMOXTHash("abc").GetHash());
    CMOXTStringHash copy(part);
    EXPECT_EQ(copy.Hash(), part.Hash());
    copy = a;
    EXPECT_STREQ(copy.c_str(), "anrnw");

    // Copying the array must carry over each element's text, not only its hash, since comparing
    // with "t1" looks at the text.
    CMOXTArray<CMOXTStringHash> names;
    names.AddLast(CMOXTStringHash("t0"));
    names.AddLast(CMOXTStringHash("t1"));
    CMOXTArray<CMOXTStringHash> copied(names);
    EXPECT_TRUE(copied[1] == "t1");
}

#include "CountTableFixture.h"
#include "model/ar.h"

#include <sstream>
#include <stdexcept>

namespace
{
// Counts its deletions so a test can see that an object dies exactly once.
struct Tracked
{
  explicit Tracked(int* deaths) : deaths(deaths) {}
  ~Tracked() { ++*deaths; }
  int* deaths;
};

struct ThrowsOnDelete
{
  ~ThrowsOnDelete() noexcept(false) { throw std::runtime_error("boom"); }
};

int countOf(void* p)
{
  auto it = arBase::counter.find(p);
  return it == arBase::counter.end() ? 0 : it->second;
}
} // namespace

using Handle = CountTableTest;

TEST_F(Handle, DeletesTheObjectOnceWhenTheLastOfThreeCopiesGoes)
{
  int deaths = 0;
  Tracked* raw = new Tracked(&deaths);
  {
    ar<Tracked> a(raw);
    {
      ar<Tracked> b(a);
      ar<Tracked> c = b;
      EXPECT_EQ(3, countOf(raw));
    }
    EXPECT_EQ(0, deaths);
    EXPECT_EQ(1, countOf(raw));
  }
  EXPECT_EQ(1, deaths);
  EXPECT_EQ(0u, arBase::counter.count(raw));
}

TEST_F(Handle, AssigningItsOwnPointerChangesNothing)
{
  int deaths = 0;
  ar<Tracked> a(new Tracked(&deaths));
  a = a.get();
  a = a;
  EXPECT_EQ(0, deaths);
  EXPECT_EQ(1, countOf(a.get()));
}

TEST_F(Handle, AssigningNullToTheLastHandleDeletesTheObject)
{
  int deaths = 0;
  ar<Tracked> a(new Tracked(&deaths));
  a = nullptr;
  EXPECT_EQ(1, deaths);
  EXPECT_TRUE(a.isNull());
}

TEST_F(Handle, AssigningAnotherObjectReleasesTheOldOneAndCountsTheNewOne)
{
  int deathsA = 0, deathsB = 0;
  ar<Tracked> a(new Tracked(&deathsA));
  ar<Tracked> b(new Tracked(&deathsB));
  a = b;
  EXPECT_EQ(1, deathsA);
  EXPECT_EQ(0, deathsB);
  EXPECT_EQ(2, countOf(b.get()));
  EXPECT_TRUE(a == b);
}

TEST_F(Handle, IndependentHandlesOnOneRawPointerShareOneCount)
{
  int deaths = 0;
  Tracked* raw = new Tracked(&deaths);
  ar<Tracked> a(raw);
  {
    ar<Tracked> b(raw);
    EXPECT_EQ(2, countOf(raw));
  }
  EXPECT_EQ(0, deaths);
  EXPECT_EQ(1, countOf(raw));
}

TEST_F(Handle, EmptyHandlesTouchNoEntry)
{
  {
    ar<Tracked> empty;
    ar<Tracked> copy(empty);
    ar<Tracked> assigned;
    assigned = empty;
    EXPECT_TRUE(copy == nullptr);
    EXPECT_TRUE(arBase::counter.empty());
  }
  EXPECT_TRUE(arBase::counter.empty());
}

TEST_F(Handle, SwallowsAnExceptionFromTheDestructorWithAMessage)
{
  std::ostringstream captured;
  std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
  {
    ar<ThrowsOnDelete> a(new ThrowsOnDelete);
  }
  std::cout.rdbuf(old);
  EXPECT_EQ("konte nicht gel\xF6scht werden\n", captured.str());
}

TEST_F(Handle, ComparesByAddressNotByContent)
{
  ar<int> a(new int(5));
  ar<int> b(new int(5));
  ar<int> c(a);
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(a != b);
  EXPECT_TRUE(a == c);
}

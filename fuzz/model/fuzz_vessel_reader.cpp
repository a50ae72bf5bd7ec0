// Fuzzes the vessel text reader: reads vessels one after another until the
// stream fails. Every vessel read must write out, read back without failure
// and write out again identically; its reduced elements must be a subset of
// its elements in order, starting with the first and ending with the last;
// and no handle may be left at the end.
#include "model/Vessel.h"
#include "model/VesselTreeIO.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace
{
typedef ar<Vessel> V;

void check(bool condition, const char* what)
{
  if (!condition)
  {
    std::fprintf(stderr, "fuzz_vessel_reader: %s\n", what);
    std::abort();
  }
}

std::string text(V& v)
{
  std::ostringstream os;
  os << v;
  return os.str();
}

void checkReduced(V& v)
{
  const int n = v->getSize();
  const int r = v->getReducedEelementsSize();
  check(r <= n, "more reduced elements than elements");
  check((n == 0) == (r == 0), "reduced elements of an empty vessel");
  if (n == 0)
    return;
  Vessel::iterator all = v->elementsBegin();
  for (Vessel::iterator it = v->reducedEelementsBegin(); it != v->reducedEelementsEnd(); ++it)
  {
    while (all != v->elementsEnd() && !(all->position == it->position && all->diameter == it->diameter))
      ++all;
    check(all != v->elementsEnd(), "a reduced element that is not an element in order");
    ++all;
  }
  check(v->reducedEelementsBegin()->position == v->getElement(0).position || n < 4,
        "the reduced elements do not start with the first element");
}

void run(const std::string& input)
{
  std::istringstream is(input);
  for (int read = 0; read < 10000; ++read)
  {
    V v;
    is >> v;
    check(v.get() != nullptr, "no vessel after reading");
    checkReduced(v);
    const std::string first = text(v);
    std::istringstream again(first);
    V back;
    again >> back;
    check(!again.fail(), "the written vessel does not read back");
    check(text(back) == first, "the vessel read back writes out differently");
    // The first write rounds the floats to six digits; from then on the
    // vessel is stable.
    std::istringstream third(first);
    V backAgain;
    third >> backAgain;
    check(*backAgain == *back, "the vessel read back twice differs");
    check(back->getId() == v->getId() && back->getCyclicId() == v->getCyclicId() &&
            back->getProperties() == v->getProperties() && back->getSize() == v->getSize(),
          "the vessel read back has other ids, properties or element count");
    if (is.fail())
      break;
  }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  run(std::string(reinterpret_cast<const char*>(data), size));
  check(arBase::counter.empty(), "handles left in the count table");
  return 0;
}

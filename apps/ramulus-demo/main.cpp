// ramulus-demo [FILE]
//
// Builds a small vessel tree (a trunk that branches twice), writes it in the
// vessel tree text format (to FILE, or to standard output), reads the text
// back and prints a summary of what was read. Exit status 0 when the text
// read back writes out identically, 1 otherwise.

#include <Ramulus.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace
{
typedef ar<Vessel> VesselHandle;
typedef ar<TreeIterator<VesselHandle>> IteratorHandle;

// A straight vessel from a to b with n elements, thinning from d0 to d1.
VesselHandle straightVessel(int id, Vector3<float> a, Vector3<float> b, int n, float d0, float d1)
{
  VesselHandle v(new Vessel());
  v->setId(id);
  for (int i = 0; i < n; ++i)
  {
    const float t = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
    v->add(VesselElement(a + (b - a) * t, d0 + (d1 - d0) * t));
  }
  return v;
}

ArVesselTree buildTree()
{
  ArVesselTree tree(new LinkedTree<VesselHandle>());
  const Vector3<float> top(0, 0, 0), fork(0, 0, 20), left(-10, 0, 32), right(10, 0, 32);
  tree->setRoot(straightVessel(1, top, fork, 11, 6.0f, 5.0f));
  IteratorHandle it(tree->preorderIterator());
  it->next();
  it->addChild(straightVessel(2, fork, left, 8, 4.0f, 3.0f));
  it->addChild(straightVessel(3, fork, right, 8, 3.5f, 2.5f));
  // A small side branch of the left vessel, marked as a hepatic vessel in
  // segment 4.
  IteratorHandle children(it->childIterator());
  children->next();
  VesselHandle side = straightVessel(4, left, Vector3<float>(-14, 3, 35), 4, 2.0f, 1.5f);
  side->getProperties().type = VesselProperties::HEPA;
  side->getProperties().segment = 4;
  children->addChild(side);
  return tree;
}
} // namespace

int main(int argc, char** argv)
{
  ArVesselTree tree = buildTree();
  std::ostringstream text;
  text << tree;

  if (argc > 1)
  {
    std::ofstream file(argv[1]);
    file << text.str();
    if (!file)
    {
      std::cerr << "ramulus-demo: cannot write " << argv[1] << "\n";
      return 1;
    }
    std::cout << "wrote " << argv[1] << "\n";
  }
  else
  {
    std::cout << text.str();
  }

  std::istringstream input(text.str());
  ArVesselTree back;
  input >> back;
  if (input.fail() || back.get() == nullptr)
  {
    std::cerr << "ramulus-demo: reading the tree text back failed\n";
    return 1;
  }

  int elements = 0, leaves = 0, hepatic = 0;
  IteratorHandle it(back->preorderIterator());
  while (it->hasNext())
  {
    VesselHandle v = it->next();
    elements += v->getSize();
    if (v->getProperties().type == VesselProperties::HEPA)
      ++hepatic;
  }
  IteratorHandle leafIt(back->leafIterator());
  while (leafIt->hasNext())
  {
    leafIt->next();
    ++leaves;
  }
  std::ostringstream again;
  again << back;
  const bool same = again.str() == text.str();

  std::cout << "read back: " << back->size() << " vessels, " << leaves << " end vessels, " << elements
            << " centre-line elements, " << hepatic << " hepatic vessel(s)\n";
  std::cout << "text identical after reading back: " << (same ? "yes" : "no") << "\n";
  return same ? 0 : 1;
}

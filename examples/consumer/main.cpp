// A minimal outside caller: builds a tiny vessel tree through the installed
// package's umbrella header, writes it in the library's text format, reads it
// back and prints a short summary.
#include <Ramulus/Ramulus.h>

#include <iostream>
#include <sstream>
#include <string>

int main()
{
  typedef ar<Vessel> VesselHandle;

  ArVesselTree tree(new LinkedTree<VesselHandle>());
  VesselHandle trunk(new Vessel());
  trunk->setId(1);
  trunk->add(VesselElement(Vector3<float>(0.0f, 0.0f, 0.0f), 3.0f));
  trunk->add(VesselElement(Vector3<float>(0.0f, 0.0f, 5.0f), 2.5f));
  tree->setRoot(trunk);
  {
    ar<TreeIterator<VesselHandle>> it(tree->preorderIterator());
    it->next();
    for (int i = 0; i < 2; ++i)
    {
      VesselHandle branch(new Vessel());
      branch->setId(2 + i);
      branch->add(VesselElement(Vector3<float>(0.0f, 0.0f, 5.0f), 2.0f));
      branch->add(VesselElement(Vector3<float>(i == 0 ? -3.0f : 3.0f, 0.0f, 8.0f), 1.5f));
      it->addChild(branch);
    }
  }

  std::ostringstream written;
  written << tree;

  std::istringstream input(written.str());
  ArVesselTree back;
  input >> back;
  if (input.fail() || back.get() == nullptr)
  {
    std::cerr << "reading the tree text back failed\n";
    return 1;
  }
  std::ostringstream rewritten;
  rewritten << back;

  int elements = 0;
  ar<TreeIterator<VesselHandle>> it(back->preorderIterator());
  while (it->hasNext())
    elements += it->next()->getSize();

  std::cout << written.str();
  std::cout << "vessels: " << back->size() << ", elements: " << elements
            << ", identical text after reading back: " << (rewritten.str() == written.str() ? "yes" : "no") << "\n";
  return rewritten.str() == written.str() && back->size() == 3 ? 0 : 1;
}

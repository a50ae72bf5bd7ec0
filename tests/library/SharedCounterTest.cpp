#include <Ramulus.h>

#include "modulon/ModuleRegistry.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <sstream>

typedef ar<Vessel> V;

class SharedLibrary : public ::testing::Test
{
protected:
  void TearDown() override { EXPECT_TRUE(arBase::counter.empty()); }
};

TEST_F(SharedLibrary, HandlesInTheLibraryAndInTheCallerShareOneCountTable)
{
  // The table this program uses is the one the library exports.
  void* exported = dlsym(RTLD_DEFAULT, "_ZN6arBase7counterE");
  ASSERT_TRUE(exported != nullptr);
  EXPECT_EQ(static_cast<void*>(&arBase::counter), exported);

  // A vessel handle made inside the library (by the reader) and copied here.
  V vessel;
  std::istringstream is(" { t f 1 2 1    3 -1 1  [ 1 2 3 4 0 ]  } ");
  is >> vessel;
  ASSERT_FALSE(is.fail());
  ASSERT_TRUE(vessel.get() != nullptr);
  EXPECT_EQ(1, arBase::counter[vessel.get()]);
  {
    V copy = vessel;
    EXPECT_EQ(2, arBase::counter[vessel.get()]);
  }
  EXPECT_EQ(1, arBase::counter[vessel.get()]);
  EXPECT_EQ(3, vessel->getId());
}

TEST_F(SharedLibrary, TreesCrossTheLibraryBoundaryAndDieOnce)
{
  ArVesselTree tree(new LinkedTree<V>());
  V root(new Vessel());
  root->setId(1);
  tree->setRoot(root);
  {
    ar<TreeIterator<V>> it(tree->preorderIterator());
    it->next();
    V child(new Vessel());
    child->setId(2);
    it->addChild(child);
  }
  // Cloned inside the library, walked and released here.
  ArVesselTree copy = VesselTreeTools::Clone(tree);
  ASSERT_TRUE(copy.get() != nullptr);
  EXPECT_EQ(2, copy->size());
  std::ostringstream a, b;
  a << tree;
  b << copy;
  EXPECT_EQ(a.str(), b.str());
  EXPECT_EQ(2, arBase::counter[root.get()]); // this handle and the tree node
}

TEST_F(SharedLibrary, IsRegisteredAsAModuleWhileLoaded)
{
  modulon::ModuleInfo* info = modulon::ModuleRegistry::GetModule("Ramulus");
  ASSERT_TRUE(info != nullptr);
  EXPECT_EQ("Ramulus", info->libName);
  EXPECT_NE(std::string::npos, info->location.find("libRamulus"));
}

// The forest on disk: consecutive tree texts, each checked as it is read.
#include <analysis/Forest.h>

#include <Ramulus/Ramulus.h>

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace
{
ArVesselTree smallTree(int firstId, float x)
{
  typedef ar<Vessel> V;
  ArVesselTree tree(new LinkedTree<V>());
  V trunk(new Vessel());
  trunk->setId(firstId);
  trunk->add(VesselElement(Vector3<float>(x, 0.0f, 0.0f), 3.0f, 2.5f));
  trunk->add(VesselElement(Vector3<float>(x, 0.0f, 5.0f), 2.5f, 2.0f));
  tree->setRoot(trunk);
  ar<TreeIterator<V>> it(tree->preorderIterator());
  it->next();
  V branch(new Vessel());
  branch->setId(firstId + 1);
  branch->setCyclicId(firstId);
  branch->add(VesselElement(Vector3<float>(x, 0.0f, 5.0f), 2.0f));
  branch->add(VesselElement(Vector3<float>(x + 3.0f, 0.0f, 8.0f), 1.5f));
  it->addChild(branch);
  return tree;
}

std::string textOf(ArVesselTree tree)
{
  std::ostringstream text;
  text << tree;
  return text.str();
}

std::string messageOf(const std::string& text)
{
  std::istringstream in(text);
  try
  {
    ramulus::analysis::readForest(in);
  }
  catch (const std::runtime_error& e)
  {
    return e.what();
  }
  return "(no exception)";
}
}

TEST(Forest, WrittenTreesReadBackInOrderWithTheirTexts)
{
  const std::vector<ArVesselTree> trees{smallTree(1, 0.0f), smallTree(3, 10.0f), smallTree(5, 20.0f)};
  std::ostringstream out;
  ramulus::analysis::writeForest(out, trees);
  std::istringstream in(out.str());
  const std::vector<ArVesselTree> back = ramulus::analysis::readForest(in);
  ASSERT_EQ(back.size(), trees.size());
  for (std::size_t t = 0; t < trees.size(); ++t)
    EXPECT_EQ(textOf(back[t]), textOf(trees[t])) << "tree " << t;
}

TEST(Forest, AOneTreeFileIsAForestOfOne)
{
  std::istringstream in(textOf(smallTree(1, 0.0f)));
  EXPECT_EQ(ramulus::analysis::readForest(in).size(), 1u);
}

TEST(Forest, BrokenTextIsRefusedNamingTheTree)
{
  const std::string one = textOf(smallTree(1, 0.0f));
  EXPECT_EQ(messageOf(""), "is not a vessel tree file (its first line is not \"QUNO-ZEB 2000 Tree\")");
  EXPECT_EQ(messageOf("hello\n"), "is not a vessel tree file (its first line is not \"QUNO-ZEB 2000 Tree\")");
  EXPECT_EQ(messageOf(one.substr(0, one.size() / 2)),
            "is not a complete vessel tree (the text ends early or is malformed)");
  EXPECT_EQ(messageOf(one + one.substr(0, one.size() / 2)),
            "tree 1 is not complete (the text ends early or is malformed)");
  EXPECT_EQ(messageOf(one + "junk\n"), "tree 1 does not begin with \"QUNO-ZEB 2000 Tree\"");
  EXPECT_EQ(messageOf(one + "QUNO-ZEB 2000 Tree\n{ \n}\n"),
            "tree 1 is not complete (the text ends early or is malformed)");
}

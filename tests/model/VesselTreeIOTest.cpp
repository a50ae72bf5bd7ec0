#include "TreeFixture.h"
#include "model/VesselTreeIO.h"

#include <limits>
#include <sstream>
#include <string>

namespace
{
const std::string firstExample = "QUNO-ZEB 2000 Tree\n"
                                 "{ \n"
                                 "    { t f 1 2 1    0 -1 2  [ 10 20 30 2.5 0 ]  [ 11 20 30 2 0 ]  }  -\n"
                                 "}\n";

const std::string secondExample = "QUNO-ZEB 2000 Tree\n"
                                  "{ \n"
                                  "    { t f 1 2 1    1 -1 0  }  \n"
                                  "      <\n"
                                  "          { t f 1 2 1    2 -1 0  }  -|\n"
                                  "          { t f 1 2 1    3 -1 0  }  -\n"
                                  "      >\n"
                                  "   \n"
                                  "}\n";

V vesselWithId(int id)
{
  V v(new Vessel());
  v->setId(id);
  return v;
}

std::string text(ArVesselTree& tree)
{
  std::ostringstream os;
  os << tree;
  return os.str();
}

ArVesselTree readTree(const std::string& s, bool* failed = nullptr)
{
  std::istringstream is(s);
  ArVesselTree tree;
  is >> tree;
  if (failed)
    *failed = is.fail();
  return tree;
}

// Equal trees in the sense of the text format: same shape and child order,
// ids, cyclic ids, properties and elements (all five values).
void expectSameTrees(Node<V>* a, Node<V>* b)
{
  ASSERT_EQ(a == nullptr, b == nullptr);
  if (a == nullptr)
    return;
  V va = a->getData(), vb = b->getData();
  EXPECT_EQ(va->getId(), vb->getId());
  EXPECT_EQ(va->getCyclicId(), vb->getCyclicId());
  EXPECT_TRUE(va->getProperties() == vb->getProperties());
  ASSERT_EQ(va->getSize(), vb->getSize());
  for (int i = 0; i < va->getSize(); ++i)
  {
    EXPECT_EQ(va->getElement(i).position, vb->getElement(i).position);
    EXPECT_EQ(va->getElement(i).diameter, vb->getElement(i).diameter);
    EXPECT_EQ(va->getElement(i).extraValue, vb->getElement(i).extraValue);
  }
  ASSERT_EQ(a->getChildCount(), b->getChildCount());
  for (int i = 0; i < a->getChildCount(); ++i)
    expectSameTrees(a->getChild(i), b->getChild(i));
}

Node<V>* rootOf(ArVesselTree& t)
{
  return static_cast<LinkedTree<V>*>(t.get())->rootReference();
}
} // namespace

using TreeText = CountTableTest;

TEST_F(TreeText, WritesTheOneVesselExampleByteForByteAndReadsItBack)
{
  ArVesselTree tree(new LinkedTree<V>());
  V v = vesselWithId(0);
  v->add(VesselElement(Vector3<float>(10, 20, 30), 2.5f));
  v->add(VesselElement(Vector3<float>(11, 20, 30), 2.0f));
  tree->setRoot(v);
  EXPECT_EQ(firstExample, text(tree));

  bool failed = true;
  ArVesselTree back = readTree(firstExample, &failed);
  EXPECT_FALSE(failed);
  expectSameTrees(rootOf(tree), rootOf(back));
  EXPECT_EQ(firstExample, text(back));
}

TEST_F(TreeText, WritesTheThreeVesselExampleByteForByteAndReadsItBack)
{
  ArVesselTree tree(new LinkedTree<V>());
  tree->setRoot(vesselWithId(1));
  {
    ItHandle it(tree->preorderIterator());
    it->next();
    it->addChild(vesselWithId(2));
    it->addChild(vesselWithId(3));
  }
  EXPECT_EQ(secondExample, text(tree));

  bool failed = true;
  ArVesselTree back = readTree(secondExample, &failed);
  EXPECT_FALSE(failed);
  expectSameTrees(rootOf(tree), rootOf(back));
  EXPECT_EQ(secondExample, text(back));
}

TEST_F(TreeText, RoundTripsADeeperTreeWithPropertiesAndCycles)
{
  ArVesselTree tree(new LinkedTree<V>());
  V r = vesselWithId(7);
  r->getProperties().firstFlag = false;
  r->getProperties().secondFlag = true;
  r->getProperties().segment = 5;
  r->getProperties().type = VesselProperties::HEPA;
  r->getProperties().resectionStatus = 3;
  r->setCyclicId(12);
  r->add(VesselElement(Vector3<float>(-1.5f, 2.25f, 1e-3f), 0.75f, 4.0f));
  tree->setRoot(r);
  ItHandle it(tree->preorderIterator());
  it->next();
  for (int i = 0; i < 3; ++i)
    it->addChild(vesselWithId(20 + i));
  ItHandle child(it->childIterator());
  child->next();
  child->next();
  child->addChild(vesselWithId(30));
  child->addChild(vesselWithId(31));

  std::string written = text(tree);
  bool failed = true;
  ArVesselTree back = readTree(written, &failed);
  EXPECT_FALSE(failed);
  expectSameTrees(rootOf(tree), rootOf(back));
  EXPECT_EQ(written, text(back));
}

TEST_F(TreeText, KeepsSixSignificantDigitsOfFloats)
{
  V v(new Vessel());
  v->add(VesselElement(Vector3<float>(12.345678f, 10.0f, 2.5f), 0.1234567f, 1e-7f));
  std::ostringstream os;
  os << v;
  EXPECT_EQ(" { t f 1 2 1    -1 -1 1  [ 12.3457 10 2.5 0.123457 1e-07 ]  } ", os.str());
}

TEST_F(TreeText, WritesAVesselWithoutElementsWithTwoSpacesBeforeTheBrace)
{
  V v(new Vessel());
  std::ostringstream os;
  os << v;
  EXPECT_EQ(" { t f 1 2 1    -1 -1 0  } ", os.str());
}

TEST_F(TreeText, AnEmptyTreeRoundTripsWithoutARoot)
{
  ArVesselTree tree(new LinkedTree<V>());
  EXPECT_EQ("QUNO-ZEB 2000 Tree\n{ \n}\n", text(tree));
  bool failed = true;
  ArVesselTree back = readTree(text(tree), &failed);
  EXPECT_FALSE(failed);
  ASSERT_TRUE(back.get() != nullptr);
  EXPECT_EQ(0, back->size());
}

TEST_F(TreeText, ReadingIntoATreeWithARootConsumesNothing)
{
  ArVesselTree tree(new LinkedTree<V>());
  tree->setRoot(vesselWithId(4));
  std::istringstream is(secondExample);
  is >> tree;
  EXPECT_EQ(0, is.tellg());
  EXPECT_EQ(1, tree->size());
}

TEST_F(TreeText, ReadingIntoAVesselHandleAlwaysReplacesTheVessel)
{
  V v = vesselWithId(9);
  Vessel* before = v.get();
  V keep = v;
  std::istringstream is(" { f t 3 1 0    5 6 1  [ 1 2 3 4 5 ]  } ");
  is >> v;
  EXPECT_FALSE(is.fail());
  EXPECT_NE(before, v.get());
  EXPECT_EQ(9, keep->getId());
  EXPECT_EQ(5, v->getId());
  EXPECT_EQ(6, v->getCyclicId());
  EXPECT_FALSE(v->getProperties().firstFlag);
  EXPECT_TRUE(v->getProperties().secondFlag);
  EXPECT_EQ(3, v->getProperties().segment);
  EXPECT_EQ(VesselProperties::HEPA, v->getProperties().type);
  EXPECT_EQ(1, v->getProperties().resectionStatus); // 0 reads as 1
  ASSERT_EQ(1, v->getSize());
  EXPECT_EQ(5.0f, v->getElement(0).extraValue);
}

TEST_F(TreeText, AFlagOtherThanTReadsAsFalseAndNegativeResectionAsOne)
{
  V v;
  std::istringstream is(" { x T 1 2 -4    1 -1 0  } ");
  is >> v;
  EXPECT_FALSE(is.fail());
  EXPECT_FALSE(v->getProperties().firstFlag);
  EXPECT_FALSE(v->getProperties().secondFlag);
  EXPECT_EQ(1, v->getProperties().resectionStatus);
}

TEST_F(TreeText, AnElementWithFourNumbersKeepsThePreviousExtraValue)
{
  V v;
  std::istringstream is(" { t f 1 2 1    1 -1 3  [ 1 2 3 4 ]  [ 5 6 7 8 9.5 ]  [ 1 1 1 1 ]  } ");
  is >> v;
  EXPECT_FALSE(is.fail());
  ASSERT_EQ(3, v->getSize());
  EXPECT_EQ(0.0f, v->getElement(0).extraValue);
  EXPECT_EQ(9.5f, v->getElement(1).extraValue);
  EXPECT_EQ(9.5f, v->getElement(2).extraValue);
  EXPECT_EQ(Vector3<float>(1, 1, 1), v->getElement(2).position);
}

TEST_F(TreeText, TheFifthValueIsConvertedLikeAtof)
{
  V v;
  std::istringstream is(" { t f 1 2 1    1 -1 3  [ 1 2 3 4 2.5abc ]  [ 1 2 3 4 junk ]  [ 1 2 3 4 1e999 ]  } ");
  is >> v;
  EXPECT_FALSE(is.fail());
  ASSERT_EQ(3, v->getSize());
  EXPECT_EQ(2.5f, v->getElement(0).extraValue);
  EXPECT_EQ(0.0f, v->getElement(1).extraValue);
  EXPECT_EQ(std::numeric_limits<float>::infinity(), v->getElement(2).extraValue);
}

TEST_F(TreeText, ReadsAnyPunctuationAndLayout)
{
  bool failed = true;
  ArVesselTree back = readTree("a b c ( x t f 1 2 1 1 -1 0 x < x t f 1 2 1 2 -1 0 x - / x t f 1 2 1 3 -1 0 x - > ) ",
                               &failed);
  EXPECT_FALSE(failed);
  EXPECT_EQ(secondExample, text(back));
}

TEST_F(TreeText, ReadingMarksTheReducedElementsStale)
{
  V v;
  std::istringstream is(" { t f 1 2 1    1 -1 5  [ 0 0 0 1 ]  [ 1 0 0 1 ]  [ 2 0 0 1 ]  [ 3 0 0 1 ]  [ 4 0 0 1 ]  } ");
  is >> v;
  EXPECT_EQ(2, v->getReducedEelementsSize());
}

// Truncated and malformed texts: the reader stops at the stream's failure.
struct BadText
{
  const char* name;
  std::string text;
  int nodes;    // nodes of the partly read tree
  int elements; // elements of the last node's vessel
};

class TreeTextFailure : public CountTableTest, public ::testing::WithParamInterface<BadText>
{
};

TEST_P(TreeTextFailure, StopsAtTheStreamFailureAndKeepsWhatWasRead)
{
  const BadText& c = GetParam();
  std::istringstream is(c.text);
  ArVesselTree tree;
  is >> tree;
  EXPECT_TRUE(is.fail());
  ASSERT_TRUE(tree.get() != nullptr);
  EXPECT_EQ(c.nodes, tree->size());
  if (c.nodes > 0)
  {
    // The last node in preorder is the one being read when the text broke.
    V last;
    ItHandle pre(tree->preorderIterator());
    while (pre->hasNext())
      last = pre->next();
    EXPECT_EQ(c.elements, last->getSize());
  }
  // Whatever was read writes out and reads back whole.
  std::string written = text(tree);
  bool failed = true;
  ArVesselTree again = readTree(written, &failed);
  EXPECT_FALSE(failed);
  EXPECT_EQ(written, text(again));
}

INSTANTIATE_TEST_SUITE_P(
  Truncated, TreeTextFailure,
  ::testing::Values(
    BadText{"Empty", "", 0, 0}, BadText{"HeaderOnly", "QUNO-ZEB 2000 Tree\n", 0, 0},
    BadText{"AfterOpeningBrace", "QUNO-ZEB 2000 Tree\n{ \n", 0, 0},
    BadText{"InsideTheRootVessel", "QUNO-ZEB 2000 Tree\n{ \n    { t f 1 2", 1, 0},
    BadText{"InsideAnElement", "QUNO-ZEB 2000 Tree\n{ \n    { t f 1 2 1    0 -1 2  [ 10 20 30 2.5 0 ]  [ 11 20", 1, 1},
    BadText{"BeforeTheFifthValueBracket", "QUNO-ZEB 2000 Tree\n{ {t f 1 2 1 0 -1 1 [ 1 2 3 4 5", 1, 0},
    BadText{"HugeElementCount", "QUNO-ZEB 2000 Tree\n{ { t f 1 2 1 0 -1 2000000000 [ 1 2 3 4 5 ] [ 1 2 3 4 5 ] ", 1,
            2},
    BadText{"ElementCountBeyondInt", "QUNO-ZEB 2000 Tree\n{ { t f 1 2 1 0 -1 99999999999999 [ 1 2 3 4 5 ] ", 1, 0},
    BadText{"InsideAChildList", secondExample.substr(0, secondExample.find('|') + 1), 3, 0},
    BadText{"AfterAChildListOpens", secondExample.substr(0, secondExample.find('<') + 1), 2, 0},
    BadText{"BeforeTheClosingBrace", secondExample.substr(0, secondExample.find('>') + 1), 3, 0},
    BadText{"NotANumber", "QUNO-ZEB 2000 Tree\n{ { t f one 2 1 0 -1 0 } - }", 1, 0},
    BadText{"FloatAsCount", "QUNO-ZEB 2000 Tree\n{ { t f 1 2 1 0 -1 1.5 [ 1 2 3 4 ] } - }", 1, 0},
    BadText{"LetterInPosition", "QUNO-ZEB 2000 Tree\n{ { t f 1 2 1 0 -1 1 [ 1 y 3 4 ] } - }", 1, 0}),
  [](const ::testing::TestParamInfo<BadText>& info) { return std::string(info.param.name); });

TEST_F(TreeText, ADeeplyNestedTextIsReadAndFreedWithoutRecursion)
{
  const int depth = 100000;
  std::string s = "QUNO-ZEB 2000 Tree\n{ ";
  for (int i = 0; i < depth; ++i)
    s += "{ t f 1 2 1 " + std::to_string(i) + " -1 0 } <";
  s += "{ t f 1 2 1 -5 -1 0 } -";
  for (int i = 0; i < depth; ++i)
    s += " >";
  s += " }";
  bool failed = true;
  ArVesselTree tree = readTree(s, &failed);
  EXPECT_FALSE(failed);
  EXPECT_EQ(depth + 1, tree->size());
  ItHandle leaf(tree->leafIterator());
  ASSERT_TRUE(leaf->hasNext());
  EXPECT_EQ(-5, leaf->next()->getId());
}

TEST_F(TreeText, WritesNestedChildrenWithGrowingIndentation)
{
  ArVesselTree tree = readTree("QUNO-ZEB 2000 Tree { { t f 1 2 1 0 -1 0 } < { t f 1 2 1 1 -1 0 } < "
                               "{ t f 1 2 1 2 -1 0 } - > > }");
  EXPECT_EQ("QUNO-ZEB 2000 Tree\n"
            "{ \n"
            "    { t f 1 2 1    0 -1 0  }  \n"
            "      <\n"
            "          { t f 1 2 1    1 -1 0  }  \n"
            "            <\n"
            "                { t f 1 2 1    2 -1 0  }  -\n"
            "            >\n"
            "         \n"
            "      >\n"
            "   \n"
            "}\n",
            text(tree));
}

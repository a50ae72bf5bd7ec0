#include "SurfaceBenchStatistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <sstream>

using namespace surfacebench;

namespace
{
ValidationRecord recordWith(int id, double rms, double median, int points, float coverage)
{
  ValidationRecord r;
  r.id = id;
  r.idInternal = 100 + id;
  r.rms = rms;
  r.median = median;
  r.pointCount = points;
  r.coverage = coverage;
  return r;
}
} // namespace

TEST(Quantile, InterpolatesQuartilesAndHandlesOneAndTwoValues)
{
  struct Case
  {
    std::vector<double> values;
    int q;
    double expected;
  };
  const Case cases[] = {
    {{1, 2, 3, 4}, 1, 1.25}, {{1, 2, 3, 4}, 2, 2.5}, {{1, 2, 3, 4}, 3, 3.75},
    {{1, 2, 3}, 1, 1},       {{1, 2, 3}, 2, 2},      {{1, 2, 3}, 3, 3},
    {{5, 7}, 1, 6},          {{5, 7}, 2, 6},         {{5, 7}, 3, 6},
    {{9}, 1, 9},             {{9}, 2, 9},            {{9}, 3, 9},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(quantile(c.values, c.q), c.expected) << "q=" << c.q << " n=" << c.values.size();
}

TEST(StatisticsRow, WritesEightNumbersInTheDefaultFormat)
{
  EXPECT_EQ(statisticsRow({1, 2, 3, 4}), "2.5;1.11803;2.73861;2.5;1.25;3.75;1;4");
  // Unsorted input is sorted for the order statistics only.
  EXPECT_EQ(statisticsRow({4, 1, 3, 2}), "2.5;1.11803;2.73861;2.5;1.25;3.75;1;4");
  EXPECT_EQ(statisticsRow({9}), "9;0;9;9;9;9;9;9");
}

TEST(StatisticsRow, WritesEightEmptyFieldsForNoValues)
{
  EXPECT_EQ(statisticsRow({}), ";;;;;;;");
}

TEST(DistanceStatistics, ComputesTheRecordOfOneFourNine)
{
  const ValidationRecord r = computeDistanceStatistics({1, 4, 9});
  EXPECT_DOUBLE_EQ(r.mean, 2);
  EXPECT_NEAR(r.sd, 0.816497, 1e-6);
  EXPECT_NEAR(r.rms, 2.16025, 1e-5);
  EXPECT_DOUBLE_EQ(r.median, 2);
  EXPECT_DOUBLE_EQ(r.max, 3);
  EXPECT_DOUBLE_EQ(r.min, 1);
  EXPECT_EQ(r.pointCount, 3);
  std::ostringstream row;
  writeResultRow(row, r);
  EXPECT_EQ(row.str(), "0;0;2;0.816497;2.16025;2;3;1;3;0\n");
}

TEST(DistanceStatistics, TakesTheMedianOfAnEvenCountAsTheMeanOfTheMiddlePair)
{
  EXPECT_DOUBLE_EQ(computeDistanceStatistics({16, 1, 9, 4}).median, 2.5);
}

TEST(DistanceStatistics, LimitsTheMinimumTo100)
{
  const ValidationRecord r = computeDistanceStatistics({22500, 22500, 22500});
  EXPECT_DOUBLE_EQ(r.min, 100);
  EXPECT_DOUBLE_EQ(r.max, 150);
}

TEST(DistanceStatistics, RootsInSinglePrecisionAndRmsFromTheSquaredSums)
{
  // 2 is not a float square: its float root differs from the double root.
  const ValidationRecord r = computeDistanceStatistics({2, 2, 2});
  EXPECT_EQ(r.mean, static_cast<double>(std::sqrt(2.0f)));
  EXPECT_EQ(r.rms, static_cast<double>(std::sqrt(2.0f)));
  EXPECT_EQ(r.sd, 0.0);
}

TEST(DistanceStatistics, GivesADefinedRecordForNoDistances)
{
  const ValidationRecord r = computeDistanceStatistics({});
  EXPECT_EQ(r.pointCount, 0);
  EXPECT_EQ(r.mean, 0);
  EXPECT_EQ(r.min, 100);
}

TEST(ResultFile, WritesTheHeaderAndRowsWithTheDefaultFormattingWhateverTheStreamState)
{
  std::ostringstream out;
  out << std::fixed << std::setprecision(2);
  writeResultHeader(out);
  ValidationRecord r = recordWith(7, 1e-5, 100, 12, 75.5f);
  r.mean = 1.5;
  r.sd = 2.16025;
  r.max = 123456789;
  r.min = 0.000123456;
  writeResultRow(out, r);
  EXPECT_EQ(out.str(),
            "ID;ID_internal;Mean[mm];SD[mm];RMS[mm];Median[mm];Max[mm];Min[mm];#Points;Coverage[%]\n"
            "7;107;1.5;2.16025;1e-05;100;1.23457e+08;0.000123456;12;75.5\n");
}

TEST(OverallStatistics, SplitsBloodRecordsAtTwoAndWritesNoBloodFirst)
{
  const std::vector<ValidationRecord> records = {recordWith(3, 30, 3, 300, 30), recordWith(1, 10, 1, 100, 10),
                                                 recordWith(2, 20, 2, 200, 20)};
  EXPECT_EQ(overallStatistics(records, "Stereo_SD_d_blood"),
            "\nOverallStatistic_no_blood;Mean;SD;RMS;Median;Lower_quartile;Upper_quartile;Min;Max"
            "\nRMS;" + statisticsRow({10, 20}) + "\nMedian;" + statisticsRow({1, 2}) + "\n#Points;" +
              statisticsRow({100, 200}) + "\nCoverage;" + statisticsRow({10, 20}) + "\n" +
              "\nOverallStatistic_with_blood;Mean;SD;RMS;Median;Lower_quartile;Upper_quartile;Min;Max"
              "\nRMS;30;0;30;30;30;30;30;30\nMedian;3;0;3;3;3;3;3;3\n#Points;300;0;300;300;300;300;300;300"
              "\nCoverage;30;0;30;30;30;30;30;30\n");
}

TEST(OverallStatistics, UsesTheLimitAndGroupNamesOfEachCriterion)
{
  struct Case
  {
    const char* folder;
    const char* first;
    const char* second;
    int limit;
  };
  const Case cases[] = {{"Stereo_SD_d_blood", "no_blood", "with_blood", 2},
                        {"Stereo_SD_d_angle", "direct_view", "angular_view", 10},
                        {"Stereo_SD_d_smoke", "no_smoke", "with_smoke", 5},
                        {"Stereo_SD_d_distance", "4cm", "7cm", 10}};
  for (const Case& c : cases)
  {
    const std::vector<ValidationRecord> records = {recordWith(c.limit, 1, 1, 1, 1),
                                                   recordWith(c.limit + 1, 2, 2, 2, 2)};
    EXPECT_EQ(overallStatistics(records, c.folder),
              statisticsBlock({records[0]}, c.first) + statisticsBlock({records[1]}, c.second))
      << c.folder;
  }
}

TEST(OverallStatistics, WritesOneBlockOverEveryRecordForAllAndComplete)
{
  const std::vector<ValidationRecord> records = {recordWith(1, 1, 1, 1, 1), recordWith(50, 3, 3, 3, 3)};
  EXPECT_EQ(overallStatistics(records, "Stereo_SD_d_all"), statisticsBlock(records, "all"));
  EXPECT_EQ(overallStatistics(records, "Stereo_SD_d_complete"), statisticsBlock(records, "complete"));
  EXPECT_EQ(statisticsBlock(records, "all").substr(0, 26), "\nOverallStatistic_all;Mean");
}

TEST(OverallStatistics, KeepsTheBlockOfAnEmptyGroupWithEmptyFields)
{
  const std::vector<ValidationRecord> records = {recordWith(1, 1, 1, 1, 1)};
  const std::string text = overallStatistics(records, "Stereo_SD_d_smoke");
  EXPECT_NE(text.find("\nOverallStatistic_with_smoke;Mean;SD;RMS;Median;Lower_quartile;Upper_quartile;Min;Max"
                      "\nRMS;;;;;;;;\nMedian;;;;;;;;\n#Points;;;;;;;;\nCoverage;;;;;;;;\n"),
            std::string::npos);
}

TEST(OverallStatistics, IsEmptyForAFolderThatIsNoCriterion)
{
  EXPECT_EQ(overallStatistics({recordWith(1, 1, 1, 1, 1)}, "stereo_sd_d_blood"), "");
}

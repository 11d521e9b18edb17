// Prometheus answers as a server sends them, and the queries of one round.
#include "tools/collect_prometheus.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vx::collect {
namespace {

// Each value comes as a string after its timestamp, and the parser turns the string into a number.
constexpr const char* kUpAnswer =
    R"({"status":"success","data":{"resultType":"vector","result":[)"
    R"({"metric":{"__name__":"up","instance":"fs1:9100","job":"node"},"value":[1765731234.567,"1"]},)"
    R"({"metric":{"__name__":"up","instance":"fs2:9100","job":"node"},"value":[1765731234.567,"0"]}]}})";

// An empty vector is a success with no samples. The string "NaN" parses to a NaN value instead of
// failing.
TEST(PrometheusAnswer, VectorsEmptyResultsNaNAndErrors) {
  const QueryAnswer up = parseQueryAnswer(kUpAnswer);
  ASSERT_TRUE(up.ok()) << up.fault;
  ASSERT_EQ(up.samples.size(), 2u);
  EXPECT_EQ(up.samples[0].labels.at("instance"), "fs1:9100");
  EXPECT_EQ(up.samples[0].value, 1);
  EXPECT_EQ(up.samples[1].value, 0);

  const QueryAnswer empty = parseQueryAnswer(R"({"status":"success","data":{"resultType":"vector","result":[]}})");
  EXPECT_TRUE(empty.ok());
  EXPECT_TRUE(empty.samples.empty());

  const QueryAnswer nan = parseQueryAnswer(
      R"({"status":"success","data":{"resultType":"vector","result":[{"metric":{"instance":"a"},"value":[1,"NaN"]}]}})");
  ASSERT_EQ(nan.samples.size(), 1u);
  EXPECT_TRUE(std::isnan(nan.samples[0].value));

  struct Case { const char* body; const char* fault; };
  for (const Case& c : std::vector<Case>{
           {R"({"status":"error","errorType":"bad_data","error":"1:6: parse error: unexpected \"}\""})",
            "bad_data: 1:6: parse error: unexpected \"}\""},
           {R"({"status":"success","data":{"resultType":"matrix","result":[]}})", "the answer is not an instant vector"},
           {"<html>502 Bad Gateway</html>", "the answer is not JSON"},
       }) {
    // An error answer's fault is its errorType and error joined by ": ". An answer that is not a
    // vector, or not JSON at all, gets a fault of its own.
    EXPECT_EQ(parseQueryAnswer(c.body).fault, c.fault) << c.body;
  }
}

TEST(PrometheusQuery, InstancesAsOneExactAlternativeInsideTheString) {
  // Instances are joined with "|", and each dot is escaped with a doubled backslash so the escape
  // reaches the regex through the PromQL string. A double quote in an instance gets a single
  // backslash.
  EXPECT_EQ(alternatives({"fs1:9100", "10.0.0.2:9100"}), R"(fs1:9100|10\\.0\\.0\\.2:9100)");
  EXPECT_EQ(alternatives({"a\"b"}), R"(a\"b)");
  // Braces, equals, quote and pipe are percent-encoded in the query parameter.
  EXPECT_EQ(queryUrl("http://p:9090", "up{instance=~\"a|b\"}"),
            "http://p:9090/api/v1/query?query=up%7Binstance%3D~%22a%7Cb%22%7D");
}

// Answers by the query each URL asks; records the URLs asked.
struct RecordedPrometheus {
  std::vector<std::string> asked;
  std::map<std::string, std::string> byMetric;  // the first word of the query -> the body
  bool silent = false;

  // The returned Fetch captures this, so the RecordedPrometheus must outlive every call made
  // through it. Each URL is recorded, even when silent makes the request fail.
  Fetch fetch() {
    return [this](const std::string& url, std::string& reason) -> std::optional<std::string> {
      asked.push_back(url);
      if (silent) {
        reason = "Connection timed out after 2001 milliseconds";
        return std::nullopt;
      }
      // The query's first word, up to the escaped brace or blank after it.
      const std::size_t from = url.find("query=") + 6;
      // The key is the text from "query=" up to the first "%". "up%7B..." gives "up", and
      // "avg%20by..." gives "avg". A metric with no answer set gets an empty vector.
      const std::string word = url.substr(from, url.find('%', from) - from);
      if (const auto it = byMetric.find(word); it != byMetric.end()) return it->second;
      return std::string(R"({"status":"success","data":{"resultType":"vector","result":[]}})");
    };
  }
};

std::string vector(const std::string& samples) {
  return R"({"status":"success","data":{"resultType":"vector","result":[)" + samples + "]}}";
}
// Builds one vector entry. The mountpoint label is added only when a mount is given.
std::string sample(const std::string& instance, const std::string& value, const std::string& mount = "") {
  return R"({"metric":{"instance":")" + instance + "\"" + (mount.empty() ? "" : R"(,"mountpoint":")" + mount + "\"") +
         R"(},"value":[1765731234.5,")" + value + R"("]})";
}

// Seven requests cover all three servers, with each server's figures picked out by its instance
// label.
TEST(PrometheusRound, OneQueryPerFigureForAllServersAndUpDecidesDown) {
  RecordedPrometheus p;
  p.byMetric["up"] = vector(sample("fs1:9100", "1") + "," + sample("fs2:9100", "0"));  // fs3: no up at all
  // fs3 has an average but no up sample. That alone leaves it down, whatever else is answered.
  p.byMetric["avg"] = vector(sample("fs1:9100", "0.8525") + "," + sample("fs3:9100", "0.5"));
  p.byMetric["node_filesystem_size_bytes"] =
      vector(sample("fs1:9100", "1.0e12", "/") + "," + sample("fs1:9100", "4096", "/data"));
  p.byMetric["node_filesystem_avail_bytes"] =
      vector(sample("fs1:9100", "2.5e11", "/") + "," + sample("fs1:9100", "NaN", "/data"));
  p.byMetric["node_filesystem_files"] = vector(sample("fs1:9100", "65536000", "/"));
  p.byMetric["node_filesystem_files_free"] = vector(sample("fs1:9100", "60000000", "/"));
  p.byMetric["node_netstat_Tcp_CurrEstab"] = vector(sample("fs1:9100", "17"));
  const std::vector<PrometheusServer> servers{{"FS1", "fs1:9100", {"/", "/data"}, "node_netstat_Tcp_CurrEstab"},
                                              {"FS2", "fs2:9100", {"/"}, "node_netstat_Tcp_CurrEstab"},
                                              {"FS3", "fs3:9100", {"/"}, "node_netstat_Tcp_CurrEstab"}};
  std::vector<std::string> notes;
  const auto figures = askPrometheus("http://prom:9090", servers, p.fetch(), notes);

  ASSERT_EQ(p.asked.size(), 7u) << "up, processors, four file system figures, connections: for all three";
  EXPECT_EQ(p.asked[0],
            "http://prom:9090/api/v1/query?query=up%7Binstance%3D~%22fs1%3A9100%7Cfs2%3A9100%7Cfs3%3A9100%22%7D");
  ASSERT_EQ(figures.size(), 3u);
  EXPECT_FALSE(figures[0].down);
  // 100 × (1 − 0.8525) = 14.75 rounds to 15, so this average is the idle share.
  EXPECT_EQ(figures[0].utilization, 15) << "100 x (1 - 0.8525) = 14.75";
  EXPECT_EQ(figures[0].connections, 17);
  ASSERT_EQ(figures[0].volumes.size(), 1u) << "/data has no free figure (NaN): left out";
  EXPECT_EQ(figures[0].volumes[0].mountPoint, "/");
  EXPECT_EQ(figures[0].volumes[0].totalBytes, 1'000'000'000'000u);
  EXPECT_EQ(figures[0].volumes[0].freeBytes, 250'000'000'000u);
  EXPECT_EQ(figures[0].volumes[0].files, 65'536'000u);
  EXPECT_EQ(figures[0].volumes[0].freeFiles, 60'000'000u);
  EXPECT_TRUE(figures[1].down) << "up is 0";
  EXPECT_TRUE(figures[2].down) << "up is missing";
  EXPECT_EQ(notes, std::vector<std::string>{"FS1 /data: no file system figures"});
}

// With silent set, every request times out.
TEST(PrometheusRound, APrometheusThatDoesNotAnswerLeavesAllItsServersDownAfterOneTry) {
  RecordedPrometheus p;
  p.silent = true;
  std::vector<std::string> notes;
  const auto figures = askPrometheus("http://prom:9090", {{"FS1", "a", {"/"}, "node_netstat_Tcp_CurrEstab"},
                                                           {"FS2", "b", {"/"}, "node_netstat_Tcp_CurrEstab"}},
                                     p.fetch(), notes);
  // The first failure makes every server down and ends the round. One note carries the Prometheus
  // URL and the reason.
  EXPECT_EQ(p.asked.size(), 1u) << "no more queries wait on a server that does not answer";
  EXPECT_TRUE(figures[0].down);
  EXPECT_TRUE(figures[1].down);
  EXPECT_EQ(notes, std::vector<std::string>{
                       "http://prom:9090 does not answer: Connection timed out after 2001 milliseconds"});
}

// A refused query stops only its own figure, so all seven requests are still sent. The custom
// query's first word, "sum", selects its answer.
TEST(PrometheusRound, ARefusedQueryLeavesItsFigureOutAndAnOwnConnectionsQueryIsAskedAsWritten) {
  RecordedPrometheus p;
  p.byMetric["up"] = vector(sample("a", "1"));
  p.byMetric["avg"] = R"({"status":"error","errorType":"execution","error":"query timed out"})";
  p.byMetric["sum"] = vector(sample("a", "42.4"));
  std::vector<std::string> notes;
  const auto figures =
      askPrometheus("http://prom:9090", {{"FS1", "a", {"/"}, "sum by (instance) (smb_sessions)"}}, p.fetch(), notes);
  ASSERT_EQ(p.asked.size(), 7u);
  // The configured connections query is sent percent-encoded as written, with spaces as %20 and
  // parentheses as %28 and %29, and it is the last request.
  EXPECT_EQ(p.asked.back(), "http://prom:9090/api/v1/query?query=sum%20by%20%28instance%29%20%28smb_sessions%29");
  EXPECT_FALSE(figures[0].down);
  EXPECT_FALSE(figures[0].utilization.has_value());
  // 42.4 becomes 42 connections.
  EXPECT_EQ(figures[0].connections, 42);
  EXPECT_TRUE(figures[0].volumes.empty());
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].rfind("http://prom:9090 refused avg by (instance) (rate(", 0), 0u) << notes[0];
  const std::string reason = ": execution: query timed out";
  EXPECT_EQ(notes[0].substr(notes[0].size() - reason.size()), reason);
  // The file system queries got empty vectors, so "/" has no figures and is noted under the
  // server's name.
  EXPECT_EQ(notes[1], "FS1 /: no file system figures");
}

}  // namespace
}  // namespace vx::collect

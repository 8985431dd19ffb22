/*
 * Tests the trace profiler by reading its output back as JSON and checking the events. JsonReader
 * is a recursive descent parser that fills a tree of Json values, and parseTrace wraps it for the
 * tests. Several tests run threads one after another, joining each before the next starts, so the
 * order of events in the trace is fixed.
 */
#include "vexel/core/profiler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vexel {
namespace {

// A strict little JSON reader, enough to check that the trace is well-formed: values
// are kept as objects, arrays, strings (unescaped) and numbers.
struct Json {
  // kind tells which of the members below is meaningful. For kBool nothing more is stored, so true
  // and false look alike.
  enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
  double number = 0;
  std::string text;
  std::vector<Json> items;
  std::map<std::string, Json> fields;
};

// All methods share the cursor i_ and move it forward only; after a failure the reader is not
// usable again. It views the text without copying, so the text must outlive it.
class JsonReader {
 public:
  explicit JsonReader(std::string_view s) : s_(s) {}

  // False on any syntax error or trailing garbage.
  bool parse(Json& out) {
    if (!value(out)) return false;
    space();
    return i_ == s_.size();
  }

 private:
  void space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\t' || s_[i_] == '\r')) ++i_;
  }
  // Skips white space first, and that stays skipped even when the character does not match.
  bool eat(char c) {
    space();
    if (i_ < s_.size() && s_[i_] == c) return ++i_, true;
    return false;
  }
  // The first character picks the parser. object, array and string are entered with the cursor
  // still on the opening character and step over it themselves.
  bool value(Json& out) {
    space();
    if (i_ >= s_.size()) return false;
    char c = s_[i_];
    if (c == '{') return object(out);
    if (c == '[') return array(out);
    // The comma operator sets the kind first, then the result of string() is returned.
    if (c == '"') return out.kind = Json::kString, string(out.text);
    if (c == '-' || (c >= '0' && c <= '9')) return number(out);
    for (const char* word : {"true", "false", "null"})
      if (s_.substr(i_, std::strlen(word)) == word) {
        i_ += std::strlen(word);
        out.kind = word[0] == 'n' ? Json::kNull : Json::kBool;
        return true;
      }
    return false;
  }
  bool object(Json& out) {
    out.kind = Json::kObject;
    ++i_;
    // The empty case is settled before the loop, because after a comma a key is required: {"a":1,}
    // is rejected.
    if (eat('}')) return true;
    do {
      std::string key;
      space();
      // The order of the tests counts: the bounds check guards the read, and string() expects the
      // cursor on the quote.
      if (i_ >= s_.size() || s_[i_] != '"' || !string(key) || !eat(':')) return false;
      if (out.fields.count(key)) return false;  // duplicate key
      if (!value(out.fields[key])) return false;
    } while (eat(','));
    return eat('}');
  }
  bool array(Json& out) {
    out.kind = Json::kArray;
    ++i_;
    if (eat(']')) return true;
    do {
      // The element is added first and filled in place; nested arrays grow their own items, so the
      // reference stays valid.
      out.items.emplace_back();
      if (!value(out.items.back())) return false;
    } while (eat(','));
    return eat(']');
  }
  bool string(std::string& out) {
    ++i_;  // opening quote
    while (i_ < s_.size()) {
      // Unsigned, because bytes from 0x80 up could be negative as char and would then be taken for
      // control characters.
      unsigned char c = static_cast<unsigned char>(s_[i_++]);
      if (c == '"') return true;
      if (c < 0x20) return false;  // control characters must be escaped
      if (c != '\\') {
        out.push_back(char(c));
        continue;
      }
      if (i_ >= s_.size()) return false;
      char e = s_[i_++];
      switch (e) {
        case '"': case '\\': case '/': out.push_back(e); break;
        case 'n': out.push_back('\n'); break;
        case 't': out.push_back('\t'); break;
        case 'r': out.push_back('\r'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'u': {
          if (i_ + 4 > s_.size()) return false;
          // Builds the value from four hex digits, high digit first: 001f gives 1 x 16 + 15 = 31.
          unsigned v = 0;
          for (int k = 0; k < 4; ++k) {
            char h = s_[i_++];
            int d = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
            if (d < 0) return false;
            v = v * 16 + unsigned(d);
          }
          if (v >= 0x80) return false;  // the trace only escapes control characters
          out.push_back(char(v));
          break;
        }
        default: return false;
      }
    }
    return false;
  }
  // Accepts whole numbers only. At 12.5 the cursor stops on the point, and the caller then fails
  // there.
  bool number(Json& out) {
    out.kind = Json::kNumber;
    size_t start = i_;
    if (s_[i_] == '-') ++i_;
    // Remembers where the digits must start, so a lone minus sign is refused.
    size_t digits = i_;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    if (i_ == digits) return false;
    // strtod needs a terminated string, which a view into the text is not, hence the copy.
    out.number = std::strtod(std::string(s_.substr(start, i_ - start)).c_str(), nullptr);
    return true;
  }

  std::string_view s_;
  size_t i_ = 0;
};

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failure
// the caller gets a partial tree, so tests check the item count before indexing.
Json parseTrace(std::string_view text) {
  Json root;
  EXPECT_TRUE(JsonReader(text).parse(root)) << text;
  EXPECT_EQ(root.kind, Json::kArray);
  return root;
}

TEST(TraceProfiler, BeginAndEndOnOneThread) {
  TraceProfiler p;
  p.begin("draw").end();
  std::string_view text = p.toBytes();
  EXPECT_NE(text.find("},\n{"), std::string_view::npos) << text;
  Json trace = parseTrace(text);
  ASSERT_EQ(trace.items.size(), 2u);
  const Json& b = trace.items[0];
  EXPECT_EQ(b.fields.at("name").text, "draw");
  EXPECT_EQ(b.fields.at("cat").text, "none");
  EXPECT_EQ(b.fields.at("ph").text, "B");
  EXPECT_EQ(b.fields.at("pid").number, 0);
  const Json& e = trace.items[1];
  EXPECT_EQ(e.fields.at("ph").text, "E");
  EXPECT_EQ(e.fields.count("name"), 0u);
  EXPECT_EQ(e.fields.at("tid").number, b.fields.at("tid").number);
  EXPECT_GE(e.fields.at("ts").number, b.fields.at("ts").number);
}

TEST(TraceProfiler, NamesAndCategoriesAreEscaped) {
  TraceProfiler p;
  // The space after \x01 ends the hex escape; without it the e of "end" would be read as another
  // digit.
  const char* name = "say \"hi\" \\ C:\\path\n\ttab\x01 end";
  p.category("cat \"q\"").instant(name);
  Json trace = parseTrace(p.toBytes());
  ASSERT_EQ(trace.items.size(), 1u);
  EXPECT_EQ(trace.items[0].fields.at("name").text, name);
  EXPECT_EQ(trace.items[0].fields.at("cat").text, "cat \"q\"");
  EXPECT_EQ(trace.items[0].fields.at("ph").text, "i");
}

TEST(TraceProfiler, LongNamesStayWhole) {
  TraceProfiler p;
  std::string name(1000, 'n');
  p.instant(name.c_str());
  Json trace = parseTrace(p.toBytes());
  ASSERT_EQ(trace.items.size(), 1u);
  EXPECT_EQ(trace.items[0].fields.at("name").text, name);
}

TEST(TraceProfiler, ThreadsRecordTheirOwnEvents) {
  // Expected are one event from the main thread, two from a, none from b and one from c, four in
  // all.
  TraceProfiler p;
  p.category("main").instant("first");
  std::thread a([&] { p.category("worker").begin("tile").end(); });
  a.join();
  std::thread b([&] { p.category("idle"); });  // no event: adds nothing
  b.join();
  std::thread c([&] { p.instant("other"); });
  c.join();
  Json trace = parseTrace(p.toBytes());
  ASSERT_EQ(trace.items.size(), 4u);
  EXPECT_EQ(trace.items[0].fields.at("cat").text, "main");
  EXPECT_EQ(trace.items[1].fields.at("cat").text, "worker");
  EXPECT_EQ(trace.items[1].fields.at("name").text, "tile");
  EXPECT_EQ(trace.items[2].fields.at("ph").text, "E");
  EXPECT_EQ(trace.items[3].fields.at("cat").text, "none");  // every thread starts at "none"
  EXPECT_NE(trace.items[0].fields.at("tid").number, trace.items[1].fields.at("tid").number);
  EXPECT_EQ(trace.items[1].fields.at("tid").number, trace.items[2].fields.at("tid").number);
}

TEST(TraceProfiler, ManyThreadsAtOnce) {
  TraceProfiler p;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&p] {
      for (int i = 0; i < 200; ++i) p.begin("work").end();
    });
  for (auto& t : threads) t.join();
  Json trace = parseTrace(p.toBytes());
  // Each of the 200 rounds gives a begin and an end, so 400 events per thread; a lost one would
  // show in the count.
  EXPECT_EQ(trace.items.size(), 4u * 400u);
}

TEST(TraceProfiler, OutputIsBuiltOnce) {
  TraceProfiler p;
  p.instant("one");
  // Copied into a string, so the comparison does not depend on the view staying valid.
  std::string first(p.toBytes());
  p.instant("two");
  EXPECT_EQ(std::string(p.toBytes()), first);
}

// A thread that recorded into an earlier profiler starts afresh in the next one.
TEST(TraceProfiler, EachProfilerHasItsOwnThreadRecords) {
  {
    // Same thread, two profilers in turn: a category kept per thread alone would carry "old" over
    // into the second trace.
    TraceProfiler earlier;
    earlier.category("old").instant("x");
  }
  TraceProfiler p;
  p.instant("y");
  Json trace = parseTrace(p.toBytes());
  ASSERT_EQ(trace.items.size(), 1u);
  EXPECT_EQ(trace.items[0].fields.at("cat").text, "none");
}

TEST(TraceProfiler, EmptyTraceAndNullProfiler) {
  TraceProfiler p;
  // Even without events the output is a complete JSON array, while the null profiler gives no
  // bytes at all.
  EXPECT_EQ(p.toBytes(), "[]");
  NullProfiler null;
  IProfiler& i = null;
  // Each call must return the same object, so call chains work through the interface too.
  EXPECT_EQ(&i.category("c").begin("b").instant("i").end(), &i);
  EXPECT_TRUE(i.toBytes().empty());
}

}  // namespace
}  // namespace vexel

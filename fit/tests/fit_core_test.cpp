// Tests of the command splitter, the extras sorting, names, steps and bounds, and the line buffer.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "fitargs.h"
#include "getcmd.h"
#include "iobuffer.h"

namespace {

// The outcome of one getcmd call. A non-negative taken is the number of characters consumed,
// separator included; a negative one is a status such as kCommandEnd or kCommandTooLong, and args
// is then empty.
struct Command {
  std::string text;
  std::vector<double> args;
  int taken;
};

// Runs getcmd over the whole string as the batch loop does; the last entry holds the final result.
std::vector<Command> split(const std::string& s) {
  // The iterator range leaves out the string's own terminator, so one is appended by hand: the
  // calls get no length and the text must end in a null.
  std::vector<char> text(s.begin(), s.end());
  text.push_back('\0');
  std::vector<Command> out;
  char* pos = text.data();
  for (;;) {
    char command[kCommandSize];
    double args[kMaxCommandArgs];
    // A count no real call would give. It is read below only when taken is not negative, so a call
    // that ends or refuses need not set it.
    int nargs = -7;
    const int taken = getcmd(pos, command, args, &nargs);
    out.push_back({command, std::vector<double>(args, args + (taken >= 0 ? nargs : 0)), taken});
    if (taken < 0) return out;
    // The loop ends on a negative result alone, so it relies on getcmd never returning 0: the
    // position would then stand still and the same call would repeat without end.
    pos += taken;
  }
}

struct GetcmdCase {
  const char* input;
  std::vector<Command> expected;  // without the final -1
};

TEST(Getcmd, WorkedExamples) {
  // The third value counts everything consumed. "MIGRAD 1000 0.1;" is 6+1+4+1+3+1 = 16, and the
  // blank before HESSE belongs to the second command, giving 6. Words after the first number are
  // dropped but counted ("SET PRINT -1 quiet" takes 18), as is an eleventh number. An empty
  // command between two separators is still reported, while a separator at the very end adds none.
  const std::vector<GetcmdCase> cases = {
      {"MIGRAD 1000 0.1; HESSE", {{"MIGRAD", {1000, 0.1}, 16}, {"HESSE", {}, 6}}},
      {"SET ERR 0.5", {{"SET ERR", {0.5}, 11}}},
      {"FIX 1,2,3", {{"FIX", {1, 2, 3}, 9}}},
      {"SET PRINT -1 quiet", {{"SET PRINT", {-1}, 18}}},
      {"MINI 500 x 0.1", {{"MINI", {500, 0.1}, 14}}},
      {"MINOS 1 2 3 4 5 6 7 8 9 10 11", {{"MINOS", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 29}}},
      {"MINI;;HESSE", {{"MINI", {}, 5}, {"", {}, 1}, {"HESSE", {}, 5}}},
      {"MINI; ", {{"MINI", {}, 5}, {"", {}, 1}}},
      {"  mini", {{"mini", {}, 6}}},
      {"1 2", {{"", {1, 2}, 3}}},
      {"MINI;", {{"MINI", {}, 5}}},
      {"MIGRAD\n500", {{"MIGRAD", {500}, 10}}},
      {"CALL FCN 1e3/SCAN inf", {{"CALL FCN", {1000}, 13}, {"SCAN", {INFINITY}, 8}}},
      {"A\tB|C\\D@E", {{"A B", {}, 4}, {"C", {}, 2}, {"D", {}, 2}, {"E", {}, 1}}},
      {"MINI 3abc", {{"MINI", {3}, 9}}},
      {"   ", {{"", {}, 3}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const std::vector<Command> got = split(c.input);
    // One more than expected, for the closing kCommandEnd entry. It must be an ASSERT, because the
    // loop below indexes got by the expected size.
    ASSERT_EQ(got.size(), c.expected.size() + 1);
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(got[i].text, c.expected[i].text);
      EXPECT_EQ(got[i].args, c.expected[i].args);
      EXPECT_EQ(got[i].taken, c.expected[i].taken);
    }
    EXPECT_EQ(got.back().taken, kCommandEnd);
    EXPECT_EQ(got.back().text, "");
    EXPECT_TRUE(got.back().args.empty());
  }
}

TEST(Getcmd, LengthLimit) {
  const std::string word255(255, 'M');
  EXPECT_EQ(split(word255)[0].taken, 255);
  EXPECT_EQ(split(word255)[0].text, word255);
  // The separator counts toward the limit as well: 254 letters and ";" make 255 and pass, 255
  // letters and ";" make 256 and are refused.
  EXPECT_EQ(split(std::string(254, 'M') + ";")[0].taken, 255);
  EXPECT_EQ(split(word255 + ";")[0].taken, kCommandTooLong);
  EXPECT_EQ(split(std::string(256, 'M'))[0].taken, kCommandTooLong);
  // Leading blanks count toward the limit.
  EXPECT_EQ(split(std::string(10, ' ') + std::string(250, 'M'))[0].taken, kCommandTooLong);
  // The commands before a long one are taken normally.
  const auto got = split("MINI;" + std::string(300, 'x'));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].text, "MINI");
  EXPECT_EQ(got[1].taken, kCommandTooLong);
}

TEST(Getcmd, ManyWordsStayInsideTheBuffer) {
  std::string s;
  // 127 times two characters plus the final "b" is exactly 255, the longest accepted text, with as
  // many one-letter words as fit. The rebuilt text must equal the input, so joining the words may
  // not add a blank.
  for (int i = 0; i < 127; ++i) s += "a ";
  s += "b";
  const auto got = split(s);
  EXPECT_EQ(got[0].taken, 255);
  EXPECT_EQ(got[0].text, s);
}

TEST(SplitNames, SeparatorsAndCounts) {
  // Blanks, commas, semicolons, tabs and newlines all separate, and a run of them counts once, so
  // neither the leading " ," nor the double tab yields an empty name. The names are terminated in
  // place, which is why the text has to be a writable copy.
  std::string s = " ,amp;freq\t\tphase\nlambda, ";
  std::vector<char> text(s.begin(), s.end());
  text.push_back('\0');
  int offsets[kMaxParams];
  ASSERT_EQ(split_names(text.data(), static_cast<int>(s.size()), offsets), 4);
  EXPECT_STREQ(text.data() + offsets[0], "amp");
  EXPECT_STREQ(text.data() + offsets[1], "freq");
  EXPECT_STREQ(text.data() + offsets[2], "phase");
  EXPECT_STREQ(text.data() + offsets[3], "lambda");
  // A carriage return is not a separator: "a\rb" stays one name and the count is 2.
  char cr[] = "a\rb c";
  EXPECT_EQ(split_names(cr, 5, offsets), 2);
  EXPECT_STREQ(cr + offsets[0], "a\rb");
  char empty[] = "";
  EXPECT_EQ(split_names(empty, 0, offsets), 0);
}

TEST(SplitNames, MoreThan150Words) {
  std::string s;
  for (int i = 0; i < 150; ++i) s += "p ";
  // No terminator is appended here, so the length argument alone bounds the text. 150 names fit;
  // the added "q" is the 151st and turns the result into -1 instead of a count.
  std::vector<char> text(s.begin(), s.end());
  int offsets[kMaxParams];
  EXPECT_EQ(split_names(text.data(), static_cast<int>(text.size()), offsets), 150);
  s += "q";
  std::vector<char> more(s.begin(), s.end());
  EXPECT_EQ(split_names(more.data(), static_cast<int>(more.size()), offsets), -1);
}

TEST(DefaultNames, Forms) {
  char name[kParamNameSize];
  // Each form is seven characters long: the blanks before "#" give way as the number grows from
  // one digit to three.
  const std::vector<std::pair<int, std::string>> cases = {
      {1, "Par  #1"},  {9, "Par  #9"},   {10, "Par #10"}, {12, "Par #12"},
      {99, "Par #99"}, {100, "Par#100"}, {150, "Par#150"}};
  for (const auto& c : cases) {
    default_param_name(c.first, name);
    EXPECT_EQ(std::string(name), c.second);
  }
}

TEST(DefaultStep, OnePercentAtLeast1e5) {
  EXPECT_DOUBLE_EQ(default_step(0.0), 1.0e-5);
  // The step is taken from the magnitude, so -3 gives 0.03. One percent of 1e-4 would be 1e-6 and
  // is raised to 1e-5. NaN has to come through as NaN, not as the minimum.
  EXPECT_DOUBLE_EQ(default_step(-3.0), 0.03);
  EXPECT_DOUBLE_EQ(default_step(1.0e-4), 1.0e-5);
  EXPECT_DOUBLE_EQ(default_step(2.0e-3), 2.0e-5);
  EXPECT_TRUE(std::isnan(default_step(NAN)));
}

struct Defined {
  double step, lower, upper;
};

// Checks the matrix m, stored column by column, then collects step and bounds for parameters 1 to
// num_par. The lookup also runs after a refused matrix, so the defaults that then apply can be
// tested.
std::vector<Defined> define(const std::vector<double>& m, int rows, int cols, int num_par,
                            const std::vector<double>& x0, StepBoundsCheck* check) {
  StepBounds sb;
  *check = check_stepbounds(m.data(), rows, cols, num_par, &sb);
  std::vector<Defined> out;
  for (int p = 1; p <= num_par; ++p) {
    Defined d;
    param_step_bounds(sb, p, x0[p - 1], &d.step, &d.lower, &d.upper);
    out.push_back(d);
  }
  return out;
}

TEST(StepBounds, ColumnLayouts) {
  StepBoundsCheck check;
  const std::vector<double> x0 = {1.0, 2.0, 3.0, 0.0};
  // Two columns, rows for parameters 3 and 1: steps only.
  auto d = define({3, 1, 0.5, 0.25}, 2, 2, 4, x0, &check);
  EXPECT_FALSE(check.bad_index || check.extra_columns || check.one_column);
  EXPECT_EQ(d[0].step, 0.25);
  EXPECT_EQ(d[1].step, 0.02);
  EXPECT_EQ(d[2].step, 0.5);
  EXPECT_EQ(d[3].step, 1.0e-5);
  for (const auto& e : d) EXPECT_EQ(e.lower + e.upper, 0.0);
  // Three columns: bounds only, default steps.
  d = define({2, -1, 5}, 1, 3, 4, x0, &check);
  EXPECT_EQ(d[1].step, 0.02);
  EXPECT_EQ(d[1].lower, -1);
  EXPECT_EQ(d[1].upper, 5);
  EXPECT_EQ(d[0].lower, 0);
  // Four columns; 2.9 and 2.1 both mean parameter 2, the first row counts; step 0 fixes,
  // -1 and NaN give the default.
  d = define({2.9, 2.1, 1, 4, 0, 7, -1, NAN, 10, 20, 30, 40, 11, 21, 31, 41}, 4, 4, 4, x0, &check);
  EXPECT_EQ(d[1].step, 0.0);
  EXPECT_EQ(d[1].lower, 10);
  EXPECT_EQ(d[1].upper, 11);
  EXPECT_EQ(d[0].step, 0.01);
  EXPECT_EQ(d[0].lower, 30);
  EXPECT_EQ(d[3].step, 1.0e-5);
  EXPECT_EQ(d[3].upper, 41);
  EXPECT_EQ(d[2].lower, 0);
  // Six columns: columns 2 to 4 are used, with the warning.
  d = define({1, 0.5, -2, 2, 99, 99}, 1, 6, 4, x0, &check);
  EXPECT_TRUE(check.extra_columns);
  EXPECT_EQ(d[0].step, 0.5);
  EXPECT_EQ(d[0].lower, -2);
  EXPECT_EQ(d[0].upper, 2);
  // One column: nothing used.
  d = define({1, 2}, 2, 1, 4, x0, &check);
  EXPECT_TRUE(check.one_column);
  EXPECT_FALSE(check.bad_index);
  EXPECT_EQ(d[0].step, 0.01);
}

TEST(StepBounds, BadIndexDropsTheWholeMatrix) {
  const std::vector<double> x0 = {1.0, 2.0};
  // Numbers are truncated before the range test, so 0.5 becomes 0 and fails, and 3 exceeds the two
  // parameters. The row for parameter 1 is valid with step 0.5, yet the default 0.01 must come
  // back.
  for (double bad : {0.5, 0.0, -1.0, 3.0, static_cast<double>(NAN), 1e300}) {
    SCOPED_TRACE(bad);
    StepBoundsCheck check;
    auto d = define({1, bad, 0.5, 0.5}, 2, 2, 2, x0, &check);
    EXPECT_TRUE(check.bad_index);
    EXPECT_EQ(d[0].step, 0.01);
  }
  StepBoundsCheck check;
  // The numbers are checked even when a lone column makes them useless, so both flags are raised.
  define({1, 5}, 2, 1, 2, x0, &check);
  EXPECT_TRUE(check.bad_index && check.one_column);
}

// As the gateway hands texts over: the first two characters, lower-cased.
ExtraArg text(const char* s) {
  const auto lower = [](char c) { return static_cast<char>(std::tolower(c)); };
  // The second character is read only when the first is not the terminator, so an empty text is
  // never read past its end.
  return {ExtraArg::kText, lower(s[0]), s[0] != '\0' ? lower(s[1]) : '\0'};
}
const ExtraArg kScalar = {ExtraArg::kScalar, 0, 0};
const ExtraArg kMatrix = {ExtraArg::kOther, 0, 0};

TEST(SortExtras, ScalarsAndAuxiliary) {
  // fcn, x0, then the extras.
  ExtrasChoice c;
  // Indices count from the start of the whole argument list, so the first extra is 2. The last
  // scalar, at 4, is the error value and the scalar at 2 the auxiliary one; the matrix between
  // them does not displace it.
  std::vector<ExtraArg> a = {text("f"), kMatrix, kScalar, kMatrix, kScalar};
  ASSERT_EQ(sort_extras(a.data(), 2, 5, &c), kExtrasOk);
  EXPECT_EQ(c.isthere_err, 1);
  EXPECT_EQ(c.err_inx, 4);
  EXPECT_EQ(c.isthere_aux, 1);
  EXPECT_EQ(c.auxpar_inx, 2);
  c = ExtrasChoice();
  a = {text("f"), kMatrix, kMatrix, kScalar};
  sort_extras(a.data(), 2, 4, &c);
  EXPECT_EQ(c.auxpar_inx, 2);
  EXPECT_EQ(c.err_inx, 3);
  c = ExtrasChoice();
  a = {text("f"), kMatrix, kScalar, kScalar};
  sort_extras(a.data(), 2, 4, &c);
  EXPECT_EQ(c.auxpar_inx, 2);
  EXPECT_EQ(c.err_inx, 3);
}

TEST(SortExtras, Switches) {
  ExtrasChoice c;
  // The values at 3, 5 and 7 belong to the switches before them, so the matrix at 5 is not taken
  // as auxiliary. The loose "Batch" at the end shows that a text starting with b, in either case,
  // turns batch mode on.
  std::vector<ExtraArg> a = {text("f"), kMatrix,    text("-n"),   text("b x"),  text("-s"),
                             kMatrix,   text("-c"), text("MINI"), text("Batch")};
  ASSERT_EQ(sort_extras(a.data(), 2, 9, &c), kExtrasOk);
  EXPECT_EQ(c.parnames_inx, 3);
  EXPECT_EQ(c.stepbounds_inx, 5);
  EXPECT_EQ(c.commands_inx, 7);
  EXPECT_EQ(c.isbatch, 1);
  EXPECT_EQ(c.isthere_aux, 0);
  c = ExtrasChoice();
  // A repeated switch replaces the earlier one, so the names are at 5, not 3. A loose text with
  // another first letter changes nothing.
  a = {text("f"), kMatrix, text("-n"), text("x"), text("-n"), text("y"), text("ignored")};
  sort_extras(a.data(), 2, 7, &c);
  EXPECT_EQ(c.parnames_inx, 5);
  EXPECT_EQ(c.isbatch, 0);
  // -b and -a do not swallow the next argument.
  c = ExtrasChoice();
  a = {text("f"), kMatrix, text("-b"), kScalar, text("-a"), kMatrix};
  sort_extras(a.data(), 2, 6, &c);
  EXPECT_EQ(c.isbatch, 1);
  EXPECT_EQ(c.isthere_err, 1);
  EXPECT_EQ(c.isthere_aux, 1);
  for (const char* bad : {"-x", "-1", "-", "-d"}) {
    c = ExtrasChoice();
    a = {text("f"), kMatrix, text(bad)};
    EXPECT_EQ(sort_extras(a.data(), 2, 3, &c), kUnknownSwitch) << bad;
  }
  for (const char* last : {"-n", "-s", "-c"}) {
    c = ExtrasChoice();
    a = {text("f"), kMatrix, text(last)};
    EXPECT_EQ(sort_extras(a.data(), 2, 3, &c), kUnmatchedSwitch) << last;
  }
}

TEST(LineBuffer, ReadAndPushBack) {
  LineBuffer buf;
  EXPECT_EQ(linebuf_getc(&buf), kNeedLine);
  // Filling adds a newline and returns the first character as already read, so the position is 1
  // afterwards.
  EXPECT_EQ(linebuf_fill(&buf, "AB", 2), 'A');
  EXPECT_EQ(linebuf_ungetc(&buf, 'A'), 'A');
  EXPECT_EQ(buf.pos, 0);
  // With the position back at 0, a further character is inserted in front and the unread line
  // moves up, as the drain below shows.
  EXPECT_EQ(linebuf_ungetc(&buf, 'X'), 'X');
  std::string unread;
  for (int c; (c = linebuf_getc(&buf)) != kNeedLine;) unread += static_cast<char>(c);
  EXPECT_EQ(unread, "XAB\n");
  EXPECT_EQ(linebuf_fill(&buf, "", 0), '\n');
  EXPECT_EQ(linebuf_getc(&buf), kNeedLine);
  // The byte must come back as 255, not as a negative char that could pass for end of input or a
  // status.
  EXPECT_EQ(linebuf_fill(&buf, "\xff", 1), 0xFF);
}

TEST(LineBuffer, EndOfInputIsNotPushedBack) {
  LineBuffer buf;
  linebuf_fill(&buf, "AB", 2);
  EXPECT_EQ(linebuf_ungetc(&buf, EOF), EOF);
  EXPECT_EQ(buf.pos, 1);
  EXPECT_EQ(linebuf_getc(&buf), 'B');
  EXPECT_EQ(linebuf_ungetc(&buf, 'B'), 'B');
  EXPECT_EQ(linebuf_ungetc(&buf, 'A'), 'A');
  EXPECT_EQ(linebuf_ungetc(&buf, EOF), EOF);
  // Still A, B and the newline: pushing back EOF at position 0 inserts nothing.
  EXPECT_EQ(buf.count, 3);
  EXPECT_EQ(linebuf_getc(&buf), 'A');
}

TEST(LineBuffer, LongLines) {
  LineBuffer buf;
  const std::string line(5000, 'z');
  linebuf_fill(&buf, line.data(), line.size());
  EXPECT_EQ(buf.count, kLineMax + 1);
  EXPECT_EQ(buf.data[kLineMax], '\n');
  // The reader pushes back the newline it has just read: that must work on a full line.
  for (int i = 1; i < kLineMax; ++i) EXPECT_EQ(linebuf_getc(&buf), 'z');
  EXPECT_EQ(linebuf_getc(&buf), '\n');
  EXPECT_EQ(linebuf_ungetc(&buf, '\n'), '\n');
  EXPECT_EQ(linebuf_getc(&buf), '\n');
  EXPECT_EQ(linebuf_getc(&buf), kNeedLine);
  // With nothing read, a full buffer has no room in front.
  const std::string exact(kLineMax, 'y');
  linebuf_fill(&buf, exact.data(), exact.size());
  EXPECT_EQ(buf.count, 4097);
  EXPECT_EQ(linebuf_ungetc(&buf, 'y'), 'y');
  EXPECT_EQ(linebuf_ungetc(&buf, 'q'), -1);
  EXPECT_EQ(buf.count, 4097);
  // One character shorter, so 4096 are stored with the newline. 'q' takes the place freed by the
  // character read, 'r' uses the one spare place and brings the count to 4097, and 's' is refused.
  linebuf_fill(&buf, exact.data(), kLineMax - 1);
  EXPECT_EQ(linebuf_ungetc(&buf, 'q'), 'q');
  EXPECT_EQ(linebuf_ungetc(&buf, 'r'), 'r');
  EXPECT_EQ(buf.count, 4097);
  EXPECT_EQ(linebuf_ungetc(&buf, 's'), -1);
}

}  // namespace

// The interactive command loop: prompts, records, PARAMETERS blocks, SET TITLE/INPUT/COVARIANCE.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "fformat.h"
#include "mnengine.h"
#include "mnio_internal.h"

namespace mn {

namespace {

// read_record drops whatever lies past this column without a message, so a longer line loses its
// tail. Covariance records fit: 7 fields of 11 columns end at column 77.
constexpr size_t kRecordLength = 80;
// The count runs over the whole session and good commands do not reset it; the 101st bad command
// ends the loop. Blank records are not counted.
constexpr int kMaxBadCommands = 100;

const char* const kPrompts[3] = {
    " ENTER MINUIT TITLE, or \"SET INPUT n\" : ", " ENTER MINUIT PARAMETER DEFINITION:     ",
    " ENTER MINUIT COMMAND:                  "};

// run_record hands back the result of execute unchanged, so both share this number space.
// command_loop stops on any value from kEnd upwards and simply reads on for values its switch does
// not name.
enum Outcome {
  kOk = 0,
  kBlank = 1,
  kUnreadable = 2,
  kUnknown = 3,
  kAbnormal = 4,
  kParameters = 5,
  kSetInput = 6,
  kSetTitle = 7,
  kSetCovariance = 8,
  kEnd = 10
};

std::string upper(std::string t) {
  for (char& c : t)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return t;
}

// Looks at the first character only, so "-ABC" counts as numeric here and is then refused by
// parse_number.
bool starts_numeric(const std::string& w) {
  if (w.empty()) return true;  // an empty field between commas
  const char c = w[0];
  return (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '+';
}

// A Fortran-style number: D exponents allowed, the whole field must be used.
bool parse_number(const std::string& w, double* value) {
  // An empty field is a valid zero, which is what lets two commas in a row stand for a default
  // value.
  if (w.empty()) {
    *value = 0;
    return true;
  }
  std::string t = w;
  // strtod knows only E exponents: "1.5D2" becomes "1.5E2" and gives 150.
  for (char& c : t)
    if (c == 'd' || c == 'D') c = 'E';
  char* end = nullptr;
  *value = std::strtod(t.c_str(), &end);
  return end != t.c_str() && *end == '\0';
}

// Fields separated by blanks or one comma; two commas in a row leave an empty field.
std::vector<std::string> split_fields(const std::string& text) {
  std::vector<std::string> fields;
  std::string cur;
  // after_comma remembers that a separating comma has been seen since the last field, and blanks
  // do not clear it. "A , B" gives two fields, because the comma only completes the gap, while "A,
  // ,B" gives "A", "" and "B". A single leading or trailing comma adds no field.
  bool in_field = false, after_comma = false;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      if (in_field) {
        fields.push_back(cur);
        cur.clear();
        in_field = false;
      }
    } else if (c == ',') {
      if (in_field) {
        fields.push_back(cur);
        cur.clear();
        in_field = false;
        after_comma = true;
      } else if (after_comma) {
        fields.push_back("");
      } else {
        after_comma = true;
      }
    } else {
      if (!in_field) {
        in_field = true;
        after_comma = false;
      }
      cur.push_back(c);
    }
  }
  if (in_field) fields.push_back(cur);
  return fields;
}

// Splits a command record into the command words and at most 30 numbers.
bool crack(State& s, const std::string& text, std::string* command, std::vector<double>* args) {
  command->clear();
  args->clear();
  // Latches at the first numeric field: from there on every field must be a number, so "MIGRAD 500
  // ABC" is a format error and not a longer command.
  bool numeric = false;
  for (const std::string& field : split_fields(text)) {
    // An empty field before any command word is nothing; after one it is the first number, 0
    // ("MIGRAD,,0.5": default call limit, tolerance 0.5).
    if (!numeric && field.empty() && command->empty()) continue;
    if (!numeric && !starts_numeric(field)) {
      if (!command->empty()) command->push_back(' ');
      *command += field;
      continue;
    }
    numeric = true;
    double v;
    if (!parse_number(field, &v)) {
      out(s, " FORMAT ERROR IN NUMERIC FIELD: \"" + field + "\"");
      return false;
    }
    // Surplus fields are dropped and the command still runs with the first kMaxArgs numbers. The
    // count in the message is that of the first field too many, not the total.
    if (static_cast<int>(args->size()) >= kMaxArgs) {
      out(s, " MINUIT WARNING IN MNCRCK: ");
      out(s, " COMMAND HAS INPUT" + fi(5, static_cast<long>(args->size()) + 1) +
                 " NUMERIC FIELDS, BUT MINUIT CAN ACCEPT ONLY" + fi(3, kMaxArgs));
      break;
    }
    args->push_back(v);
  }
  if (command->size() > 20) command->resize(20);
  return true;
}

int run_record(State& s, const Fcn& f, const std::string& record) {
  const size_t first = record.find_first_not_of(' ');
  if (first == std::string::npos) {
    out(s, " BLANK COMMAND IGNORED.");
    return kBlank;
  }
  const std::string up = upper(record.substr(first));
  // These four commands are picked out before crack because they need further records or a file
  // name, which only command_loop can supply through its Reader. The prefix is enough: "PARAM" and
  // "PARAMETERS" both match.
  if (up.compare(0, 3, "PAR") == 0) return kParameters;
  if (up.compare(0, 7, "SET INP") == 0) return kSetInput;
  if (up.compare(0, 7, "SET TIT") == 0) return kSetTitle;
  if (up.compare(0, 7, "SET COV") == 0) return kSetCovariance;
  std::string command;
  std::vector<double> args;
  if (!crack(s, record.substr(first), &command, &args)) {
    out(s, " COMMAND CANNOT BE INTERPRETED");
    return kUnreadable;
  }
  return execute(s, f, command, args.data(), static_cast<int>(args.size()));
}

// One parameter definition record: number, name (quoted or one word), value, step, limits.
int define_from_record(State& s, const std::string& record) {
  std::string rest = record;
  const size_t a = rest.find_first_not_of(" ,");
  if (a == std::string::npos) return -1;
  rest = rest.substr(a);
  // The quote is among the delimiters so that a quoted name may touch the number, as in
  // "1'Alpha'".
  size_t pos = rest.find_first_of(" ,'");
  double num;
  if (!parse_number(rest.substr(0, pos), &num)) return 1;
  rest = pos == std::string::npos ? "" : rest.substr(pos);
  std::string name;
  const size_t q = rest.find_first_not_of(" ,");
  if (q != std::string::npos && rest[q] == '\'') {
    // Without a closing quote the rest of the record becomes the name, and all four values stay 0.
    const size_t close = rest.find('\'', q + 1);
    name = rest.substr(q + 1, close == std::string::npos ? std::string::npos : close - q - 1);
    rest = close == std::string::npos ? "" : rest.substr(close + 1);
  } else if (q != std::string::npos) {
    const size_t e = rest.find_first_of(" ,", q);
    name = rest.substr(q, e == std::string::npos ? std::string::npos : e - q);
    // The delimiter after the name stays in rest, so that split_fields can see an empty value: "1
    // Norm,,0.1" gives value 0 and step 0.1.
    rest = e == std::string::npos ? "" : rest.substr(e);
  }
  double v[4] = {0, 0, 0, 0};
  int nv = 0;
  for (const std::string& field : split_fields(rest)) {
    if (nv >= 4) break;
    if (!parse_number(field, &v[nv])) return 1;
    ++nv;
  }
  // Written as a negated range so that a NaN, which strtod accepts, is refused before the cast to
  // int.
  if (!(num >= 1 && num <= kMaxExt)) {
    out(s, " MINUIT USER ERROR.  PARAMETER NUMBER IS" + fi(11, truncate_to_long(num)));
    return 1;
  }
  return define_parameter(s, static_cast<int>(num) - 1, name, v[0], v[1], v[2], v[3]);
}

// Supplies records to the command loop and to the block readers, which need not know the unit they
// come from. s_.isysrd is the unit being read and units_ stacks the suspended ones; an empty stack
// means the primary unit.
class Reader {
 public:
  explicit Reader(State& s) : s_(s) {}
  // False at the end of the input (two ends of file in a row on the primary unit).
  bool next(int prompt, std::string* record) {
    for (;;) {
      if (s_.interactive && units_.empty()) out(s_, kPrompts[prompt]);
      if (read_record(s_.isysrd, record, kRecordLength) == ReadResult::kRecord) {
        // Only ends of file in a row count, so any record read in between starts the count again.
        ends_ = 0;
        return true;
      }
      if (!units_.empty()) {
        // The end of a SET INPUT file: back to the unit before it.
        out(s_, " END OF DATA ON UNIT NO." + fi(3, s_.isysrd));
        // The unit must be closed while isysrd still names it; the next line overwrites that
        // number.
        close_unit(s_.isysrd);
        s_.isysrd = units_.back();
        units_.pop_back();
        continue;
      }
      // The first end of file on the primary unit leads to another read attempt; the second gives
      // up.
      if (++ends_ >= 2) return false;
    }
  }
  // SET INPUT n [file]: further records from that file until its end.
  void switch_to(long unit, const std::string& name) {
    if (const char* kind = name.empty() ? nullptr : special_file_kind(name)) {
      out(s_, " SET INPUT: " + name + " IS A " + kind + ", NOT A FILE.  IGNORED.");
      return;
    }
    if (name.empty() || !open_input_unit(unit, name)) {
      out(s_, " UNIT" + fi(4, unit) + " IS NOT OPENED." +
                  (name.empty() ? std::string() : "  CANNOT OPEN FILE: " + name));
      return;
    }
    if (units_.size() >= 10) {
      close_unit(unit);
      out(s_, " TOO MANY NESTED SET INPUT COMMANDS.  IGNORED.");
      return;
    }
    units_.push_back(s_.isysrd);
    s_.isysrd = unit;
    if (s_.print_level >= 0) out(s_, " INPUT NOW BEING READ FROM UNIT" + fi(4, unit) + ": " + name);
  }

 private:
  State& s_;
  int ends_ = 0;
  std::vector<long> units_;
};

// SET INPUT's unit number and file name (the words after the number, quotes removed).
void set_input(State& s, Reader& in, const std::string& record) {
  const std::vector<std::string> fields = split_fields(record);
  double unit = 0;
  std::string name;
  // Fields 0 and 1 are the words SET and INPUT.
  size_t k = 2;
  // When this field is not a number it is taken as part of the name; unit then stays 0 and the
  // range test below refuses it.
  if (fields.size() > k && parse_number(fields[k], &unit)) ++k;
  // A name with blanks was split into several fields and is joined again with single blanks.
  for (; k < fields.size(); ++k) name += (name.empty() ? "" : " ") + fields[k];
  name.erase(std::remove(name.begin(), name.end(), '\''), name.end());
  if (!(unit >= 1 && unit <= 99) || unit == 5 || unit == 6 || unit == s.isyssa) {
    if (unit == 5 && name.empty()) return;  // already the standard input
    out(s, " SET INPUT: UNIT" + fi(4, truncate_to_long(unit)) +
               " CANNOT BE USED FOR INPUT.  IGNORED.");
    return;
  }
  in.switch_to(static_cast<long>(unit), name);
}

void read_parameters(State& s, Reader& in) {
  std::string record;
  while (in.next(1, &record)) {
    // This test has to come before the next line, where substr would throw on npos. A blank record
    // closes the block just as END does, while a faulty definition is reported and reading goes
    // on.
    if (record.find_first_not_of(' ') == std::string::npos) break;
    const std::string up = upper(record.substr(record.find_first_not_of(' ')));
    if (up.compare(0, 3, "END") == 0) break;
    if (define_from_record(s, record) > 0) out(s, " ERROR IN PARAMETER DEFINITION");
  }
}

// SET COVARIANCE n, then the lower triangle of the internal matrix in fields of 11 columns,
// 7 a record, as SAVE writes them (the fields may touch: "0.5333E+01-0.2910E+00").
void read_covariance(State& s, Reader& in, const std::string& first) {
  const std::string up = upper(first);
  // The search starts at COV, and p indexes first as well because upper keeps the length. The
  // substring begins with a non-separator, so split_fields returns at least one field and front()
  // is valid.
  const size_t p = up.find_first_of("+-0123456789", up.find("COV"));
  double count = 0;
  if (p == std::string::npos || !parse_number(split_fields(first.substr(p)).front(), &count) ||
      !(count >= 1 && count <= kMaxInt)) {
    out(s, " SET COVARIANCE: NUMBER OF PARAMETERS MISSING OR INVALID.");
    return;
  }
  const int n = static_cast<int>(count);
  // For n = 4 this is 10 numbers, which take two records of 7 and 3.
  const size_t need = static_cast<size_t>(n) * (n + 1) / 2;
  std::vector<double> numbers;
  std::string record;
  while (numbers.size() < need && in.next(2, &record)) {
    // Fields start at columns 0, 11, ... 66; anything from column 77 on is ignored.
    for (size_t col = 0; col < record.size() && col + 1 <= 77 && numbers.size() < need; col += 11) {
      std::string field = record.substr(col, 11);
      field.erase(std::remove(field.begin(), field.end(), ' '), field.end());
      // A blank field is skipped, not stored as zero.
      if (field.empty()) continue;
      double v;
      if (!parse_number(field, &v)) {
        out(s, " FORMAT ERROR IN COVARIANCE MATRIX: \"" + field + "\"");
        return;
      }
      numbers.push_back(v);
    }
  }
  if (numbers.size() < need) return;
  // Checked only after the numbers are read, so that the records of a matrix that does not fit are
  // used up and not taken for commands.
  if (n != s.npar()) {
    out(s, " COVARIANCE MATRIX FOR" + fi(4, n) + " PARAMETERS, BUT" + fi(4, s.npar()) +
               " ARE VARIABLE.  IGNORED.");
    return;
  }
  lay_out_covariance(s);
  size_t k = 0;
  // The numbers come row by row, V(0,0), V(1,0), V(1,1), V(2,0) and so on, and each is mirrored
  // across the diagonal.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) s.V(i, j) = s.V(j, i) = numbers[k++];
  // Must precede update_errors, which returns at once while the status is below kApproximate.
  s.cov_status = kAccurate;
  s.dcovar = 0;
  update_errors(s);
  if (s.print_level >= 1) out(s, " COVARIANCE MATRIX READ IN.");
}

}  // namespace

void command_loop(State& s, const Fcn& f) {
  Reader in(s);
  std::string record;
  int bad = 0;
  while (in.next(2, &record)) {
    const int outcome = run_record(s, f, record);
    // Tested outside the switch, where break still leaves the loop.
    if (outcome >= kEnd) break;
    switch (outcome) {
      case kParameters:
        read_parameters(s, in);
        break;
      case kSetTitle:
        // The title is the whole next record, cut to 50 characters; if the input ends first, the
        // old title stays.
        if (in.next(0, &record)) s.title = record.substr(0, 50);
        break;
      case kSetCovariance:
        read_covariance(s, in, record);
        break;
      case kSetInput:
        set_input(s, in, record);
        break;
      case kUnreadable:
      case kUnknown:
        if (++bad > kMaxBadCommands) {
          out(s, " TOO MANY BAD COMMANDS.");
          record.clear();
          // A break here would leave only the switch.
          goto done;
        }
        break;
      default:
        break;
    }
  }
done:
  out(s, " END OF MINUIT COMMAND INPUT.    RETURN TO USER PROGRAM.");
  out(s, "");
}

}  // namespace mn

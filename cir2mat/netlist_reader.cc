/*
 * Turns the cards of a deck into a Netlist, still unresolved: names and nodes stay as written and
 * expressions stay text. Reader walks the cards once; a card that begins with a dot goes to
 * command(), any other to element(), which picks a handler by the first letter. open_ says which
 * definition receives the cards, so .subckt and .ends must be met in file order. A fault in a card
 * is thrown as NetlistError, caught in read() and collected, so that one run reports the faults of
 * many cards. Warnings and notes go to the same Remarks and do not stop the result.
 */
#include "cir2mat/netlist_reader.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string_view>

#include "cir2mat/expression.h"
#include "cir2mat/names.h"
#include "cir2mat/value.h"

namespace cir {
namespace {

// How each element letter is written: its nodes, whether a name of a
// controlling source follows them, whether a value may follow.
struct Form {
  char letter;
  int nodes;
  // When true, one more token is required between the nodes and the value: the controlling source.
  bool reference;
  const char* usage;
};

constexpr Form kForms[] = {
    {'R', 2, false, "R name n+ n- value"},        {'C', 2, false, "C name n+ n- value"},
    {'L', 2, false, "L name n+ n- value"},        {'G', 4, false, "G name n+ n- nc+ nc- gm"},
    {'E', 4, false, "E name n+ n- nc+ nc- gain"}, {'F', 2, true, "F name n+ n- Vctl gain"},
    {'H', 2, true, "H name n+ n- Vctl r"},        {'O', 3, false, "O name out in+ in-"},
    {'N', 4, false, "N name out+ out- in+ in-"},
};

const Form* form_of(char letter) {
  for (const Form& f : kForms)
    if (f.letter == letter) return &f;
  // Null is the answer for a letter with no fixed form; element() turns it into the error about
  // unknown letters.
  return nullptr;
}

// Cards that set up a simulation and say nothing about the circuit.
constexpr std::string_view kAnalysisCards[] = {
    ".ac",   ".dc",   ".tran", ".op",    ".noise", ".disto",   ".four",   ".sens",     ".pz",
    ".temp", ".save", ".plot", ".probe", ".width", ".options", ".option", ".backanno",
};

// Cards that say nothing about the small-signal circuit and are noted.
constexpr std::string_view kNotedCards[] = {".func",    ".meas",    ".measure", ".ic",
                                            ".nodeset", ".csparam", ".model"};

// The first words of transient source functions, which a small-signal
// matrix has no use for.
constexpr std::string_view kSourceFunctions[] = {"sin", "pulse", "pwl", "exp", "sffm", "am"};

// What may follow v or i in a request: magnitude (dB), phase, real and
// imaginary parts.
constexpr std::string_view kPartForms[] = {"db", "p", "m", "r", "i", "ph"};

// The analysis word that may open a .print card.
constexpr std::string_view kPrintTypes[] = {"ac", "dc", "tran", "noise", "op", "disto"};

// Compares exactly, and the lists are in lower case, so the caller must fold the word first.
template <std::size_t N>
bool listed(const std::string_view (&list)[N], std::string_view word) {
  for (std::string_view w : list)
    if (w == word) return true;
  return false;
}

// Takes the word before the parenthesis: "SIN(0" gives sin. Without a parenthesis find returns
// npos and the whole token is the word, so a bare PULSE is found too.
bool is_function_call(const std::string& token) {
  const std::string word = lower_case(token.substr(0, token.find('(')));
  return listed(kSourceFunctions, word);
}

// Reads one deck, once: read() moves the netlist out at the end. The deck and the remarks are held
// by reference and must outlive the reader. netlist_.definitions, element_names_ and
// subcircuit_names_ grow together and share one index, which is also what open_ holds.
class Reader {
 public:
  Reader(const Deck& deck, Remarks& remarks) : deck_(deck), remarks_(remarks) {
    netlist_.title = deck.title;
    // The title line may be a .title card, as schematic editors write it.
    if (lower_case(deck.title.substr(0, 7)) == ".title ") netlist_.title = deck.title.substr(7);
    // The main circuit is definition 0 and needs its place in all three lists before the first
    // card is read, since open_ starts at 0.
    netlist_.definitions.emplace_back();
    element_names_.emplace_back();
    subcircuit_names_.emplace_back();
  }

  Netlist read() {
    for (std::size_t i = 0; i < deck_.cards.size(); ++i) {
      const Card& card = deck_.cards[i];
      // Relies on each card having at least one token, and on that token not being empty.
      const std::string& first = card.tokens[0].text;
      try {
        if (first[0] == '.') {
          // command() returns the last card it used, so that the loop's own step goes on behind a
          // skipped .control block.
          i = command(i);
        } else {
          element(card);
        }
      } catch (const NetlistError& e) {
        // Reading goes on with the next card. An element that fails is not in the netlist, because
        // element() adds it as its last step.
        remarks_.errors.push_back(e);
      }
    }
    // Only the innermost definition still open is reported, even if those around it are open too.
    if (open_ != 0) {
      const Definition& d = netlist_.definitions[open_];
      remarks_.errors.push_back({d.line, "no .ends for .subckt " + d.name});
    }
    ignored_notes();
    // The last error is taken off the list before it is thrown, so the caller finds the earlier
    // ones in the remarks and this one in the exception, none of them twice.
    if (!remarks_.errors.empty()) {
      const Diagnostic last = remarks_.errors.back();
      remarks_.errors.pop_back();
      throw NetlistError(last.line, last.message);
    }
    return std::move(netlist_);
  }

 private:
  // ---- Elements -----------------------------------------------------------

  void element(const Card& card) {
    const std::vector<Token>& t = card.tokens;
    ElementCard e;
    e.name = t[0].text;
    // The letter is folded so that r1 and R1 take the same path; the name itself keeps its
    // spelling for messages and output.
    e.letter = upper_case(e.name)[0];
    e.line = card.line();
    if (e.letter == 'X') {
      subcircuit_call(card, e);
    } else if (e.letter == 'V' || e.letter == 'I') {
      source(card, e);
    } else if (e.letter == 'K') {
      coupling(card, e);
    } else if (const Form* f = form_of(e.letter)) {
      fixed_form(card, *f, e);
    } else {
      throw NetlistError(e.line, "unknown element letter '" + std::string(1, t[0].text[0]) + "' (" +
                                     e.name + "); the elements are R C L G E F H V I O N K and X");
    }
    // Names are unique per definition and regardless of case: r1 and R1 clash in one circuit, but
    // two subcircuits may each have an R1. The name is entered only after the handler succeeded,
    // so a faulty card does not claim it.
    if (!element_names_[open_].insert(lower_case(e.name)).second)
      throw NetlistError(e.line, "a second element named " + e.name + " in the same circuit");
    netlist_.definitions[open_].elements.push_back(std::move(e));
  }

  [[noreturn]] void wrong_nodes(const ElementCard& e, const char* usage) {
    throw NetlistError(e.line, "wrong number of nodes for " + e.name + " (" + usage + ")");
  }

  // The tokens of a card after its name: name=value assignments apart
  // from the others.
  static void split(const std::vector<Token>& t, std::vector<Token>& fields,
                    std::vector<Token>& assignments) {
    for (std::size_t i = 1; i < t.size(); ++i) {
      const std::string& text = t[i].text;
      // A token in braces or quotes is a value even if it contains an equals sign, so it must not
      // be cut apart as name=value.
      const bool braced = text[0] == '{' || text[0] == '\'';
      (!braced && text.find('=') != std::string::npos ? assignments : fields).push_back(t[i]);
    }
  }

  // name=value as an Assignment; the value a number or an expression.
  Assignment assignment(const Token& token, const std::string& owner) {
    // The token must contain an equals sign; the callers see to that. The first one divides it:
    // m={2*a} gives the name m and the text 2*a, marked as an expression.
    const std::size_t eq = token.text.find('=');
    Assignment a{lower_case(token.text.substr(0, eq)), token.text.substr(eq + 1), false,
                 token.line};
    if (a.name.empty()) throw NetlistError(token.line, "'" + token.text + "' names nothing");
    const std::string inner = braced(a.text);
    if (!inner.empty()) {
      a.text = inner;
      // A number stays text as well, but only after parse_value has accepted it. Later code
      // depends on this when it parses the text again and uses the result without a test.
      a.expression = true;
    } else if (!parse_value(a.text)) {
      throw NetlistError(token.line, "bad value '" + a.text + "' for " + a.name + "= of " + owner +
                                         " (a number, or an expression in braces)");
    }
    return a;
  }

  // The value of an element from a field: a number, or an expression.
  void set_value(const Token& token, ElementCard& e) {
    // Fills either expression or value. An empty result can also mean an empty pair of braces,
    // hence the separate test below, which gives that case its own message.
    const std::string inner = braced(token.text);
    if (!inner.empty()) {
      e.expression = inner;
    } else if (token.text == "{}" || token.text == "''") {
      throw NetlistError(token.line, "an empty expression for " + e.name);
    } else {
      e.value = value(token, e);
    }
  }

  // The instance parameters each letter takes: the value under its name,
  // the multiplier m, and those with no small-signal effect.
  struct Parameters {
    // Blank-separated when there are several names; the first is the one shown in error messages.
    const char* value;  // "" when the value has no name
    bool multiplier;
    const char* ignored;  // blank-separated
  };
  // Letters that fall to the default, among them V, O and N, take no parameters at all, so
  // instance_parameters refuses any they are given.
  static Parameters parameters_of(char letter) {
    switch (letter) {
      case 'R':
        return {"r resistance", true, "tc tc1 tc2 temp dtemp noisy scale w l"};
      case 'C':
        return {"c capacitance", true, "ic tc1 tc2 temp dtemp scale"};
      case 'L':
        return {"l inductance", true, "ic tc1 tc2 temp dtemp scale nt"};
      case 'G':
        return {"gm", true, ""};
      case 'E':
        return {"gain", false, ""};
      case 'F':
        return {"gain", true, ""};
      case 'H':
        return {"r", false, ""};
      case 'I':
        return {"", true, "temp dtemp"};
      default:
        return {"", false, ""};
    }
  }

  // Compares whole words, so tc does not match tc1. An empty list matches nothing.
  static bool among(const char* words, const std::string& word) {
    std::string_view list(words);
    while (!list.empty()) {
      const std::size_t blank = list.find(' ');
      if (list.substr(0, blank) == word) return true;
      // The last word has no blank behind it; without this stop npos + 1 would wrap to 0, nothing
      // would be removed and the loop would not end.
      if (blank == std::string_view::npos) break;
      list.remove_prefix(blank + 1);
    }
    return false;
  }

  // The assignments of an element card: its value by name, m, and the
  // parameters that are noted and left.
  void instance_parameters(const std::vector<Token>& assignments, const char* usage,
                           ElementCard& e) {
    const Parameters p = parameters_of(e.letter);
    for (const Token& token : assignments) {
      Assignment a = assignment(token, e.name);
      if (among(p.value, a.name)) {
        // The value may come by position or by name but not both: R1 a b 10k r=5k is refused, and
        // so is a gain given beside VALUE={...}.
        if (e.value || !e.expression.empty())
          throw NetlistError(token.line, "a second value for " + e.name + " (" + token.text + ")");
        if (a.expression) {
          e.expression = a.text;
        } else {
          e.value = parse_value(a.text);
        }
      } else if (a.name == "m" && p.multiplier) {
        // The multiplier is only stored here, as a number or an expression; no value is scaled.
        e.parameters.push_back(std::move(a));
      } else if (among(p.ignored, a.name)) {
        // Gathered by parameter name, so that ignored_notes can write one note for all elements
        // instead of one per card.
        ignored_[a.name].push_back(e.name);
      } else {
        std::string takes;
        if (*p.value) takes += std::string(p.value).substr(0, std::string(p.value).find(' ')) + "=";
        if (p.multiplier) takes += std::string(takes.empty() ? "" : ", ") + "m=";
        for (std::string_view rest = p.ignored; !rest.empty();) {
          const std::size_t blank = rest.find(' ');
          takes += (takes.empty() ? "" : ", ") + std::string(rest.substr(0, blank)) + "=";
          rest = blank == std::string_view::npos ? "" : rest.substr(blank + 1);
        }
        throw NetlistError(token.line,
                           "unknown parameter " + a.name + "= for " + e.name + " (" + usage +
                               (takes.empty() ? ", no parameters" : "; it takes " + takes) + ")");
      }
    }
  }

  void fixed_form(const Card& card, const Form& f, ElementCard& e) {
    std::vector<Token> t, assignments;
    split(card.tokens, t, assignments);
    // Must come before the counting, because the VALUE form of E and G has only two nodes and
    // would be refused as too short.
    if ((f.letter == 'E' || f.letter == 'G') && behavioural(t, assignments, e)) return;
    const int given = static_cast<int>(t.size());
    // The tokens that must be there without a value. For F this is 3, two nodes and Vctl, so F1 a
    // b V1 10 has 4 and the fourth is the gain.
    const int needed = f.nodes + (f.reference ? 1 : 0);
    const bool has_value = f.letter != 'O' && f.letter != 'N';
    if (given < f.nodes) wrong_nodes(e, f.usage);
    // Tested before the upper limit so that a missing Vctl gets a message of its own instead of
    // passing as an element without a value.
    if (given == f.nodes && f.reference)
      throw NetlistError(e.line, "missing Vctl, the voltage source whose current controls " +
                                     e.name + " (" + f.usage + ")");
    if (given > needed + (has_value ? 1 : 0)) wrong_nodes(e, f.usage);
    for (int i = 0; i < f.nodes; ++i) e.nodes.push_back(t[i].text);
    if (f.reference) e.reference = t[f.nodes].text;
    if (given == needed + 1) set_value(t[needed], e);
    instance_parameters(assignments, f.usage, e);
    // No value is allowed and makes the element a symbol, so first make sure that a node was not
    // forgotten. This runs after the parameters, since r=10k also gives a value.
    if (has_value && !e.value && e.expression.empty()) missing_node_hint(t, f, e);
    // Resistance and inductance enter as reciprocals. Only a number can be tested here; an
    // expression has no value yet.
    if ((f.letter == 'R' || f.letter == 'L') && e.value && *e.value == 0)
      throw NetlistError(card.line(), "bad value 0 for " + e.name + ": its entry would be 1/0");
  }

  // ---- E and G with VALUE={expression} or POLY(1) ---------------------------

  // n+ n- VALUE={expression in one voltage} or n+ n- POLY(1) nc+ nc- c0 c1:
  // read as the linear source of that voltage (the constant part is an
  // offset, 0 in the small-signal circuit). False for the plain form.
  bool behavioural(const std::vector<Token>& t, std::vector<Token>& assignments, ElementCard& e) {
    const char* usage = e.letter == 'E' ? "E name n+ n- VALUE={gain*V(nc+,nc-)}"
                                        : "G name n+ n- VALUE={gm*V(nc+,nc-)}";
    // split() has put VALUE={...} among the assignments, since it looks like name=value. The six
    // characters compared here are the same six that are cut off below.
    auto value = std::find_if(assignments.begin(), assignments.end(), [](const Token& a) {
      return lower_case(a.text.substr(0, 6)) == "value=";
    });
    const bool poly = t.size() > 2 && lower_case(t[2].text).starts_with("poly(");
    // Nothing has been changed in the element at this point, so fixed_form can go on with the
    // plain form.
    if (value == assignments.end() && !poly) return false;
    if (t.size() < 2) wrong_nodes(e, usage);
    e.nodes = {t[0].text, t[1].text};
    if (poly) {
      polynomial(t, e);
    } else {
      if (t.size() > 2)
        throw NetlistError(t[2].line,
                           "unexpected '" + t[2].text + "' in " + e.name + " (" + usage + ")");
      const std::string inner = braced(value->text.substr(6));
      if (inner.empty())
        throw NetlistError(value->line, "VALUE of " + e.name + " in braces (" + usage + ")");
      linear_form(inner, value->line, e);
      // Taken out before instance_parameters runs, which would refuse it as an unknown parameter.
      // The iterator is not used after this.
      assignments.erase(value);
    }
    instance_parameters(assignments, usage, e);
    return true;
  }

  // The one voltage V(a) or V(a,b) of the expression becomes the control
  // nodes; the expression, with it replaced by the name kVoltage, is
  // evaluated for the gain when the parameters are known.
  void linear_form(const std::string& text, int line, ElementCard& e) {
    std::string rewritten, voltage;
    for (std::size_t i = 0; i < text.size();) {
      // A V( begins a voltage only if no letter, digit or underscore stands before it; the v of
      // inv(2) belongs to a longer name and is copied as it is.
      const bool starts =
          (text[i] == 'v' || text[i] == 'V') && i + 1 < text.size() && text[i + 1] == '(' &&
          (i == 0 ||
           !(std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '_'));
      if (!starts) {
        rewritten += text[i++];
        continue;
      }
      const std::size_t close = text.find(')', i);
      if (close == std::string::npos)
        throw NetlistError(line, "a ')' is missing in the VALUE of " + e.name);
      std::string inside;
      // Blanks are dropped so that V(a, b) and V(a,b) compare equal.
      for (char c : text.substr(i + 2, close - i - 2))
        if (c != ' ' && c != '\t') inside += c;
      // The same voltage may occur several times, in any case. The comparison is by text, so
      // V(a,b) and V(b,a) count as two.
      if (!voltage.empty() && lower_case(inside) != lower_case(voltage))
        throw NetlistError(line, "the VALUE of " + e.name + " has two voltages, V(" + voltage +
                                     ") and V(" + inside + "): one is taken");
      voltage = inside;
      // The blanks keep the name apart from what stands next to it: 2*V(in) becomes "2* v__control
      // ".
      rewritten += std::string(" ") + kVoltage + " ";
      i = close + 1;
    }
    if (voltage.empty())
      throw NetlistError(line, "the VALUE of " + e.name +
                                   " has no V(node): a constant, 0 in the small-signal circuit");
    // Without a comma find returns npos and substr takes the whole text, so V(a) is measured
    // against node 0, the ground.
    const std::size_t comma = voltage.find(',');
    e.nodes.push_back(voltage.substr(0, comma));
    e.nodes.push_back(comma == std::string::npos ? "0" : voltage.substr(comma + 1));
    // The indices 2 and 3 hold because behavioural() has put exactly the two output nodes in
    // front.
    if (e.nodes[2].empty() || e.nodes[3].empty())
      throw NetlistError(line, "V(" + voltage + ") in the VALUE of " + e.name + " names no node");
    e.expression = rewritten;
    e.linear = true;
  }

  // POLY(1) nc+ nc- c0 c1 [c2 ...], the nodes also as (nc+,nc-).
  void polynomial(const std::vector<Token>& t, ElementCard& e) {
    const std::string head = lower_case(t[2].text);
    if (head.substr(0, 7) != "poly(1)")
      throw NetlistError(t[2].line, t[2].text + " in " + e.name +
                                        ": only POLY(1), of one controlling voltage, is read");
    std::vector<Token> fields;
    // What is joined to POLY(1) without a blank, such as (nc+,nc-), is the first piece to be cut
    // up. If nothing is joined the piece is empty and yields no field.
    Token rest{t[2].text.substr(7), t[2].line};
    std::vector<Token> tokens{rest};
    tokens.insert(tokens.end(), t.begin() + 3, t.end());
    for (Token token : tokens) {
      // Parentheses and commas become blanks, so (a,b), (a b) and a b all give the two fields a
      // and b. The loop works on a copy of the token, as the card itself is const.
      for (char& c : token.text)
        if (c == '(' || c == ')' || c == ',') c = ' ';
      std::vector<Token> parts;
      std::size_t i = 0;
      while (i < token.text.size()) {
        while (i < token.text.size() && token.text[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < token.text.size() && token.text[i] != ' ') ++i;
        if (i > start) fields.push_back({token.text.substr(start, i - start), token.line});
      }
    }
    // Two nodes, c0 and c1: with fewer there is no gain to read.
    if (fields.size() < 4)
      throw NetlistError(t[2].line, "POLY(1) of " + e.name +
                                        " needs two control nodes and the coefficients c0 c1");
    e.nodes.push_back(fields[0].text);
    e.nodes.push_back(fields[1].text);
    // fields[4] is c2, so the order of field i is i - 2. A higher coefficient is accepted only if
    // it is 0, which leaves the source linear.
    for (std::size_t i = 4; i < fields.size(); ++i) {
      const std::optional<long double> c = parse_value(fields[i].text);
      if (!c || *c != 0)
        throw NetlistError(fields[i].line, "POLY(1) of " + e.name + " has a coefficient " +
                                               fields[i].text + " of order " +
                                               std::to_string(i - 2) +
                                               ": not linear, its small-signal gain would depend "
                                               "on the operating point");
    }
    value(fields[2], e);  // c0: an offset, checked and left
    // c1 is the gain itself, so linear stays false, unlike in linear_form, where the gain is a
    // slope still to be found.
    set_value(fields[3], e);
  }

  // R2 a 10k: the value stands where the second node should, and the
  // element would be a symbol between nodes a and "10k".
  void missing_node_hint(const std::vector<Token>& t, const Form& f, const ElementCard& e) {
    // With another number of tokens no value can have slipped into a node's place.
    if (f.reference || static_cast<int>(t.size()) != f.nodes) return;
    const std::string& last = t[f.nodes - 1].text;
    // Node names may be plain numbers, so R2 a 10 is taken as a resistor between nodes a and 10;
    // only a text such as 10k, with more than digits in it, raises the suspicion.
    const bool plain_number = last.find_first_not_of("0123456789") == std::string::npos;
    if (plain_number || !parse_value(last)) return;
    throw NetlistError(t[f.nodes - 1].line,
                       "a node of " + e.name + " is missing: '" + last +
                           "' stands where a node should, and looks like a value (" + f.usage +
                           ")");
  }

  // V and I: [DC] value, AC [magnitude [phase]], ACPHASE phase, and
  // transient functions, which are skipped with their arguments. Which of
  // the values excites the small-signal circuit is decided for the whole
  // circuit (apply_source_rule).
  void source(const Card& card, ElementCard& e) {
    std::vector<Token> t, assignments;
    split(card.tokens, t, assignments);
    const char* usage = e.letter == 'V' ? "V name n+ n- value" : "I name n+ n- value";
    if (t.size() < 2) wrong_nodes(e, usage);
    e.nodes = {t[0].text, t[1].text};
    // Looks one token ahead without using it, so that the optional numbers behind AC are taken
    // only if they are numbers.
    auto number_follows = [&](std::size_t i) {
      return i + 1 < t.size() && parse_value(t[i + 1].text).has_value();
    };
    for (std::size_t i = 2; i < t.size(); ++i) {
      const std::string word = lower_case(t[i].text);
      if (word == "dc") {
        if (i + 1 == t.size()) throw NetlistError(t[i].line, "DC without a value in " + e.name);
        set_value(t[++i], e);
      } else if (word == "ac") {
        // The complex number holds magnitude and phase in degrees, not real and imaginary part. AC
        // alone means 1 and 0; AC 2 90 gives 2 and 90. Each number taken moves i, so the second
        // test looks behind the magnitude.
        std::complex<long double> ac(1, 0);
        if (number_follows(i)) ac.real(value(t[++i], e));
        if (number_follows(i)) ac.imag(value(t[++i], e));
        e.ac = ac;
      } else if (word == "acphase" && e.ac) {
        if (!number_follows(i))
          throw NetlistError(t[i].line, "ACPHASE without a value in " + e.name);
        e.ac->imag(value(t[++i], e));
      } else if (is_function_call(t[i].text)) {
        // The index returned is the function's last token; the loop's own step then moves past it.
        i = skip_function(t, i);
      } else if (i == 2) {
        // A value without a keyword is accepted only directly behind the two nodes; anywhere else
        // a stray token is an error.
        set_value(t[i], e);
      } else {
        throw NetlistError(t[i].line,
                           "unexpected '" + t[i].text + "' in " + e.name + " (" + usage + ")");
      }
    }
    // The name=value forms are read after all the positional ones, wherever they stand on the
    // card, so dc=5 replaces a number given by position.
    for (const Token& token : assignments) {
      Assignment a = assignment(token, e.name);
      if (a.name == "dc" && a.expression) {
        e.expression = a.text;
      } else if (a.name == "dc") {
        e.value = parse_value(a.text);
      } else if ((a.name == "ac" || a.name == "acmag") && !a.expression) {
        // Each of the two parts keeps what the other has set, so ac=2 acphase=90 gives magnitude 2
        // and phase 90 in either order. With acphase alone the magnitude is 1. The result of
        // parse_value is used untested because assignment() has checked the text.
        e.ac = std::complex<long double>(*parse_value(a.text), e.ac ? e.ac->imag() : 0);
      } else if (a.name == "acphase" && !a.expression) {
        e.ac = std::complex<long double>(e.ac ? e.ac->real() : 1, *parse_value(a.text));
      } else {
        std::vector<Token> one{token};
        instance_parameters(one, usage, e);
      }
    }
  }

  // The last token of the transient function that starts at t[i]: its
  // arguments in parentheses, or without them the numbers that follow.
  static std::size_t skip_function(const std::vector<Token>& t, std::size_t i) {
    int depth = 0;
    bool opened = false;
    // The depth is counted across tokens, as the arguments may be split at blanks: for SIN(0 1 1k)
    // as three tokens it returns to 0 in the third, and that index is the result.
    for (std::size_t j = i; j < t.size(); ++j) {
      for (char c : t[j].text) {
        if (c == '(') ++depth, opened = true;
        if (c == ')') --depth;
      }
      if (opened && depth <= 0) return j;
      // No parenthesis so far and none at the start of the next token: the arguments are the
      // numbers that follow, as in SIN 0 1 1k. If the next token does open one, as in SIN (0 1
      // 1k), the loop goes on to it.
      if (!opened && j + 1 < t.size() && t[j + 1].text[0] != '(') {
        while (j + 1 < t.size() && parse_value(t[j + 1].text)) ++j;
        return j;
      }
    }
    // Reached when the parenthesis is not closed on the card, or the function's name is its last
    // token: the rest of the card belongs to the function.
    return t.size() - 1;
  }

  // K name L1 L2 coupling: the mutual inductance k sqrt(L1 L2).
  void coupling(const Card& card, ElementCard& e) {
    std::vector<Token> t, assignments;
    split(card.tokens, t, assignments);
    const char* usage = "K name L1 L2 coupling";
    // The count is exact, so the coupling must be given; unlike R or C, a K card cannot stand
    // without a value.
    if (t.size() != 3 || !assignments.empty())
      throw NetlistError(e.line, e.name + " couples two inductors (" + std::string(usage) + ")");
    for (int i = 0; i < 2; ++i) {
      // Only the first letter is tested. Whether the circuit has such an inductor is not looked up
      // here, as its card may come later.
      if (upper_case(t[i].text)[0] != 'L')
        throw NetlistError(t[i].line,
                           t[i].text + " is not an inductor, for " + e.name + " (" + usage + ")");
      e.inductors.push_back(t[i].text);
    }
    set_value(t[2], e);
  }

  // X name nodes... subcircuit [params:] [name=value...]
  void subcircuit_call(const Card& card, ElementCard& e) {
    std::vector<Token> t;
    std::vector<Token> assignments;
    split(card.tokens, t, assignments);
    // The word params: is the last field, because what follows it is name=value and went to the
    // assignments. In X1 in out amp params: g=5 it is removed, amp becomes the subcircuit, and in
    // and out the nodes.
    if (!t.empty() && lower_case(t.back().text) == "params:") t.pop_back();
    if (t.empty())
      throw NetlistError(e.line,
                         "no subcircuit named for " + e.name + " (X name nodes... subcircuit)");
    for (std::size_t i = 0; i + 1 < t.size(); ++i) e.nodes.push_back(t[i].text);
    e.reference = t.back().text;
    for (const Token& a : assignments) e.parameters.push_back(assignment(a, e.name));
  }

  // For places where a number is required, such as an AC magnitude; set_value comes here after it
  // has ruled out braces.
  long double value(const Token& token, const ElementCard& e) {
    std::optional<long double> v = parse_value(token.text);
    if (!v) throw NetlistError(token.line, "bad value '" + token.text + "' for " + e.name);
    return *v;
  }

  // ---- Commands -----------------------------------------------------------

  // Handles the command card at index i; returns the index of the last card
  // it used.
  std::size_t command(std::size_t i) {
    const Card& card = deck_.cards[i];
    const std::string word = lower_case(card.tokens[0].text);
    if (word == ".subckt") {
      subckt(card);
    } else if (word == ".ends") {
      ends(card);
    } else if (word == ".print") {
      top_level_only(card);
      print(card);
    } else if (word == ".tf") {
      top_level_only(card);
      tf(card);
    } else if (word == ".control") {
      remarks_.warnings.push_back({card.line(), ".control block ignored"});
      // Stops on the .endc card itself, which then counts as used. Without one, everything up to
      // the last card is skipped.
      while (i + 1 < deck_.cards.size() && lower_case(deck_.cards[i].tokens[0].text) != ".endc")
        ++i;
    } else if (listed(kAnalysisCards, word)) {
      remarks_.warnings.push_back(
          {card.line(),
           card.tokens[0].text + " ignored: the matrix is the same for every analysis"});
    } else if (word == ".param") {
      param(card);
    } else if (word == ".global") {
      top_level_only(card);
      // Stored in lower case, as node names are compared without regard to case.
      for (std::size_t k = 1; k < card.tokens.size(); ++k)
        netlist_.globals.push_back(lower_case(card.tokens[k].text));
    } else if (word == ".title") {
      top_level_only(card);
      std::string title;
      for (std::size_t k = 1; k < card.tokens.size(); ++k)
        title += (k > 1 ? " " : "") + card.tokens[k].text;
      // Replaces the title set in the constructor; the words are joined again with single blanks.
      netlist_.title = title;
    } else if (listed(kNotedCards, word)) {
      remarks_.notes.push_back({card.line(), card.tokens[0].text +
                                                 " ignored: it does not change the small-signal "
                                                 "circuit"});
    } else {
      throw NetlistError(card.line(), "unsupported command " + card.tokens[0].text);
    }
    return i;
  }

  void top_level_only(const Card& card) {
    if (open_ != 0)
      throw NetlistError(
          card.line(), card.tokens[0].text + " inside .subckt " + netlist_.definitions[open_].name);
  }

  void subckt(const Card& card) {
    const std::vector<Token>& t = card.tokens;
    // The one fault that opens no definition, since there is no name to open it under.
    if (t.size() < 2) throw NetlistError(card.line(), ".subckt without a name");
    Definition d;
    d.name = t[1].text;
    // Remembers the enclosing definition so that .ends can return to it; this is how nested
    // definitions work.
    d.parent = open_;
    d.line = card.line();
    // A fault of the card is reported, and the definition still opened, so
    // that its cards and its .ends are read as they are meant.
    std::set<std::string> pins;
    for (std::size_t i = 2; i < t.size(); ++i) {
      if (lower_case(t[i].text) == "params:") continue;
      if (t[i].text.find('=') != std::string::npos) {
        // Caught here and not in read(), because leaving the function would keep the definition
        // from being opened and its elements would land in the enclosing circuit.
        try {
          d.defaults.push_back(assignment(t[i], ".subckt " + d.name));
        } catch (const NetlistError& e) {
          remarks_.errors.push_back(e);
        }
        continue;
      }
      if (is_ground(t[i].text))
        remarks_.errors.push_back(
            {t[i].line, "ground (" + t[i].text + ") as a pin of .subckt " + d.name});
      else if (!pins.insert(lower_case(t[i].text)).second)
        remarks_.errors.push_back({t[i].line, "pin " + t[i].text + " twice in .subckt " + d.name});
      // A pin at fault is kept all the same, so the number and order of the pins stay as written.
      d.pins.push_back(t[i].text);
    }
    // Entered in the enclosing definition, so open_ must not have changed yet. Two different
    // subcircuits may each define an inner one of the same name.
    if (!subcircuit_names_[open_].insert(lower_case(d.name)).second)
      remarks_.errors.push_back(
          {card.line(), "a second .subckt " + d.name + " in the same circuit"});
    netlist_.definitions.push_back(std::move(d));
    element_names_.emplace_back();
    subcircuit_names_.emplace_back();
    // The new definition is the last in all three lists, so one index serves them all.
    open_ = static_cast<int>(netlist_.definitions.size()) - 1;
  }

  // .param name=value ..., kept with the circuit or subcircuit it is in.
  void param(const Card& card) {
    if (card.tokens.size() < 2) throw NetlistError(card.line(), ".param sets nothing");
    for (std::size_t k = 1; k < card.tokens.size(); ++k) {
      const Token& t = card.tokens[k];
      // A leading equals sign is refused along with a missing one, since neither names a
      // parameter. The assignments before the faulty one on the card are kept.
      if (t.text.find('=') == std::string::npos || t.text[0] == '=')
        throw NetlistError(t.line, "'" + t.text + "' in .param (.param name=value)");
      netlist_.definitions[open_].params.push_back(assignment(t, ".param"));
    }
  }

  void ends(const Card& card) {
    if (open_ == 0) throw NetlistError(card.line(), ".ends without .subckt");
    const Definition& d = netlist_.definitions[open_];
    // The name behind .ends is optional and compared without regard to case. If it differs, the
    // error leaves the definition open.
    if (card.tokens.size() > 1 && lower_case(card.tokens[1].text) != lower_case(d.name))
      throw NetlistError(card.line(), ".ends " + card.tokens[1].text + " closes .subckt " + d.name);
    open_ = d.parent;
  }

  void print(const Card& card) {
    std::size_t from = 1;
    if (card.tokens.size() > 1 && listed(kPrintTypes, lower_case(card.tokens[1].text))) from = 2;
    if (from == card.tokens.size()) throw NetlistError(card.line(), ".print names no unknown");
    std::string text;
    // Joined into one text because a request may be spread over several tokens, as in v( out ).
    for (std::size_t i = from; i < card.tokens.size(); ++i) text += card.tokens[i].text + " ";
    std::size_t at = 0;
    // quantity() either moves at behind a closing parenthesis or throws, so the loop ends once
    // only blanks are left.
    while (text.find_first_not_of(' ', at) != std::string::npos)
      netlist_.prints.push_back(quantity(text, at, card.line()));
  }

  void tf(const Card& card) {
    if (netlist_.tf_output) throw NetlistError(card.line(), "a second .tf");
    if (card.tokens.size() < 3)
      throw NetlistError(card.line(), ".tf needs an output and a source (.tf v(OUT) VIN)");
    std::string text;
    // The last token is the source; all tokens between .tf and it form the output, which may be
    // written with blanks.
    for (std::size_t i = 1; i + 1 < card.tokens.size(); ++i) text += card.tokens[i].text + " ";
    std::size_t at = 0;
    netlist_.tf_output = quantity(text, at, card.line());
    // Something left behind the first quantity means two outputs, as in .tf v(a) v(b) V1.
    if (text.find_first_not_of(' ', at) != std::string::npos)
      throw NetlistError(card.line(), ".tf has one output (.tf v(OUT) VIN)");
    netlist_.tf_source = card.tokens.back().text;
  }

  // v(NAME) or i(NAME) at text[at], the tokens joined by blanks; moves
  // `at` behind it. The forms of magnitude, phase and parts (vdb, vp, vm,
  // vr, vi, and for currents the same) are taken for the unknown itself.
  Quantity quantity(const std::string& text, std::size_t& at, int line) {
    // Something other than a blank must stand at or behind at; the callers make sure of it.
    at = text.find_first_not_of(' ', at);
    const std::size_t open = text.find('(', at);
    const std::size_t close = text.find(')', at);
    // Without an opening parenthesis this takes the rest of the text, which does no harm, since
    // the test below refuses the request in that case.
    std::string kind = lower_case(text.substr(at, open - at));
    while (!kind.empty() && kind.back() == ' ') kind.pop_back();
    const std::string written = kind;
    // Cuts the kind to its first letter only if the rest is a known form: vdb becomes v, while vx
    // stays as it is and is refused below.
    if (kind.size() > 1 && (kind[0] == 'v' || kind[0] == 'i') &&
        listed(kPartForms, std::string_view(kind).substr(1)))
      kind = kind.substr(0, 1);
    if (open == std::string::npos || close == std::string::npos || close < open ||
        (kind != "v" && kind != "i")) {
      const std::string token = text.substr(at, text.find(' ', at) - at);
      throw NetlistError(line, "'" + token + "': the unknowns are v(node) and i(source)");
    }
    std::string name = text.substr(open + 1, close - open - 1);
    // Trims the blanks inside the parentheses. A name of blanks only becomes empty and is refused
    // further down.
    name.erase(0, name.find_first_not_of(' '));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    Quantity q{kind == "i", name, line};
    if (q.name.find(',') != std::string::npos)
      throw NetlistError(line, "v(" + q.name +
                                   "): voltages between two nodes are not unknowns "
                                   "(add an E source with gain 1)");
    if (q.name.empty()) throw NetlistError(line, kind + "() names nothing");
    if (written != kind)
      remarks_.notes.push_back({line, written + "(" + q.name + ") is taken as " + kind + "(" +
                                          q.name + "): the unknown is the complex value"});
    // Moved only on success, to just behind the closing parenthesis, where the next request may
    // begin.
    at = close + 1;
    return q;
  }

  // One note per instance parameter that was left, with its elements.
  void ignored_notes() {
    // The map is sorted, so the notes come in the order of the parameter names. At most four
    // elements are named: with six the note reads R1, R2, R3, R4 and 2 more. The line is 0 because
    // the note belongs to no single card.
    for (const auto& [name, elements] : ignored_) {
      std::string list;
      for (std::size_t i = 0; i < elements.size() && i < 4; ++i)
        list += (i ? ", " : "") + elements[i];
      if (elements.size() > 4) list += " and " + std::to_string(elements.size() - 4) + " more";
      remarks_.notes.push_back(
          {0, name + "= of " + list + " ignored: it has no effect on the small-signal circuit"});
    }
  }

  const Deck& deck_;
  Remarks& remarks_;
  std::map<std::string, std::vector<std::string>> ignored_;  // parameter -> elements
  Netlist netlist_;
  // An index into netlist_.definitions, 0 for the main circuit. Only subckt() and ends() change
  // it.
  int open_ = 0;                                         // the definition that cards go to
  std::vector<std::set<std::string>> element_names_;     // per definition, lower case
  std::vector<std::set<std::string>> subcircuit_names_;  // defined in each definition
};

}  // namespace

// Throws NetlistError if any card was at fault, with the other errors left in the remarks; a
// netlist is returned only when there were none.
Netlist read_netlist(const Deck& deck, Remarks& remarks) { return Reader(deck, remarks).read(); }

}  // namespace cir

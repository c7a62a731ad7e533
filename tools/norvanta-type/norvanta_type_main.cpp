// norvanta-type: a terminal client of the Norvanta input-method server. Raw keys go to the
// server with macOS key codes; the document is drawn with its marked text, the clause
// underlines, the candidate panel and the suggestion.
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <algorithm>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "KeyDecoder.h"
#include "ScreenLayout.h"
#include "platform/InputMethodProtocol.h"
#include "platform/InputMethodSocketClient.h"
#include "platform/Utf.h"

namespace {

// Goes to stdout with exit code 0 for --help, and to stderr with exit code 2 for an unknown
// argument or an option whose value is missing.
constexpr const char* kUsage =
    "usage: norvanta-type [--socket PATH | --connection NAME] [--app APPLICATION-ID] [--password]\n"
    "                     [--server-log PATH] [--drawn-fifo PATH] [--print-socket]\n"
    "  Types into the Norvanta input-method server. Keys: F2 = Control+; (language flip),\n"
    "  F3 = かな, F4 = 英数, F5 = the input menu, Control-D or Control-C = quit. While a conversion\n"
    "  shows: Left/Right select the clause, Shift+Left/Right make it shorter or longer,\n"
    "  Space/Up/Down step its candidates, Return commits.\n"
    "  --password types as into a password field.\n"
    "  --server-log names the file the server's messages go to, so that what it says about a\n"
    "  menu item (a window this build has not) shows on the screen.\n";

// The keys that choose menu items, in order.
constexpr std::string_view kMenuKeys = "123456789abcdefghijklmnopqrstuvwxyz";

// The defaults stand when stdout is not a terminal or reports no columns.
struct TerminalSize {
  int columns = 80;
  int rows = 24;
};

// Asked again at each redraw, so a resized window is picked up by the next one.
TerminalSize terminalSize() {
  TerminalSize size;
  winsize w{};
  // A report of zero columns is ignored as a whole; zero rows alone keep the default, so 100x0
  // becomes 100x24.
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &w) == 0 && w.ws_col > 0) {
    size.columns = w.ws_col;
    size.rows = w.ws_row > 0 ? w.ws_row : size.rows;
  }
  return size;
}

// Appends `prefix` and the text wrapped to the screen, later lines indented under the first.
void appendWrapped(std::string& out, const std::string& prefix, const std::u16string& text, int columns) {
  // The indent counts columns, not bytes: "意味: " is 8 bytes in UTF-8 but 2+2+1+1 = 6 columns, and
  // later lines get 6 spaces.
  const int indent = norvanta_type::displayWidth(platform::utf8ToUtf16(prefix));
  bool first = true;
  // One column is left free at the right: 80 columns with an indent of 6 wrap at 73. The floor of
  // 10 keeps the width positive when the prefix nearly fills the terminal.
  for (const auto& line : norvanta_type::wrapText(text, std::max(10, columns - indent - 1))) {
    out += first ? prefix : std::string(static_cast<size_t>(indent), ' ');
    // The carriage return is needed because raw mode turns output processing off; a bare newline
    // would go down without going back to the first column.
    out += platform::utf16ToUtf8(line) + "\r\n";
    first = false;
  }
}

// Keeps the terminal in raw mode for as long as the object lives. Being a local of main, it puts
// the old settings back on each return that follows its construction, the error returns included.
class RawTerminal {
 public:
  RawTerminal() {
    // Fails when stdin is not a terminal, such as a pipe; active_ then stays false and the
    // destructor leaves the settings alone.
    if (tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    termios raw = saved_;
    // Without ICRNL, Return arrives as a carriage return and stays distinct from Control-J;
    // without IXON, Control-S and Control-Q arrive as bytes instead of stopping the output.
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_cflag |= CS8;
    // Without ISIG, Control-C comes in as a byte and raises no signal, so quitting goes through
    // the key loop and its cleanup. Without ICANON, bytes arrive before Return is pressed.
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
    // A read returns as soon as one byte is there, so it never waits for the buffer to fill.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) == 0;
  }
  ~RawTerminal() {
    if (active_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
    // Written even if raw mode was never entered, since draw sends colours and hides the cursor
    // either way.
    std::fputs("\x1b[0m\x1b[?25h\r\n", stdout);
    std::fflush(stdout);
  }

 private:
  termios saved_{};
  bool active_ = false;
};

// wcwidth follows the locale that main sets, so setlocale has to come first. It gives -1 for an
// unprintable character, counted here as one column; combining marks give 0 and leave the column
// where it is.
int columns(char32_t c) {
  const int w = wcwidth(static_cast<wchar_t>(c));
  return w < 0 ? 1 : w;
}

// The style of the marked-text run covering a document unit and the run's number, or style 0
// outside the marked text.
std::pair<int, int> styleAt(const platform::FakeTextInputClient& document, int64_t index) {
  const platform::TextRange marked = document.markedRange();
  if (!document.hasMarkedText() || index < marked.location || index >= marked.end()) return {0, -1};
  // The ranges of the runs count from the start of the marked text: with the marked text at 4,
  // document unit 6 is looked up as offset 2.
  const int64_t offset = index - marked.location;
  const auto& runs = document.markedText().runs;
  for (size_t i = 0; i < runs.size(); ++i) {
    if (offset >= runs[i].range.location && offset < runs[i].range.end()) {
      auto it = runs[i].attributes.find(platform::MarkedText::kStyleAttribute);
      if (it != runs[i].attributes.end()) return {std::stoi(it->second), static_cast<int>(i)};
    }
  }
  // Marked text that no styled run covers is shown as raw input, so it keeps an underline.
  return {platform::kRawTextStyle, -1};
}

// Raw input is underlined; converted clauses alternate between a plain and a faint underline so
// that neighbours stay apart; the clause being edited is bold and reversed.
const char* sgrFor(std::pair<int, int> style) {
  // Each sequence starts with 0, which clears the attributes before it, so bold or reverse does
  // not leak into the next run. Converted runs 0 and 2 get the plain underline, 1 and 3 the faint
  // one.
  switch (style.first) {
    case platform::kRawTextStyle: return "\x1b[0;4m";
    case platform::kConvertedTextStyle: return style.second % 2 == 0 ? "\x1b[0;4m" : "\x1b[0;2;4m";
    case platform::kSelectedConvertedTextStyle: return "\x1b[0;1;4;7m";
    default: return "\x1b[0m";
  }
}

// Rebuilds the whole screen from the client's present state and sends it in one write. The cursor
// is hidden first and put at the caret last, so it is not seen running over the text.
void draw(platform::InputMethodSocketClient& client, const std::string& application,
          const std::optional<platform::Menu>& menu, const std::vector<std::string>& status) {
  const TerminalSize size = terminalSize();
  std::string out = "\x1b[?25l\x1b[H\x1b[2J";
  // The help lines, wrapped between their words on a narrow terminal.
  appendWrapped(out, "",
                platform::utf8ToUtf16("norvanta-type (" +
                                      (application.empty() ? std::string("no application id") : application) +
                                      ")  F2: flip  F3: かな  F4: 英数  F5: menu  Ctrl-D: quit"),
                size.columns);
  out += "\x1b[2m";
  appendWrapped(out, "", u"変換中: ←→ 文節を選ぶ  Shift+←→ 文節を縮める/伸ばす  Space ↑↓ 候補  Enter 確定", size.columns);
  out += "\x1b[0m\r\n";
  int row = 1;
  // Counts the line breaks so far to find the 1-based row where the document starts: two help
  // lines of one row each and the blank line make three breaks, hence row 4.
  for (size_t at = out.find("\r\n"); at != std::string::npos; at = out.find("\r\n", at + 2)) ++row;
  const auto& document = client.document();
  const std::u16string& text = document.document();
  const int64_t caret = document.selectedRange().found() ? document.selectedRange().location : 0;
  int column = 1, caretRow = row, caretColumn = 1;
  std::pair<int, int> style{0, -1};
  // Runs one step past the last unit, so that a caret behind the text, or in an empty document,
  // also gets its position.
  for (size_t i = 0; i <= text.size(); ++i) {
    // Tested before the unit is written, because row and column then still name the cell the unit
    // will take.
    if (static_cast<int64_t>(i) == caret) {
      caretRow = row;
      caretColumn = column;
    }
    if (i == text.size()) break;
    const auto s = styleAt(document, static_cast<int64_t>(i));
    // The pair holds the run number too, so two neighbouring converted clauses count as a change
    // although their style is the same.
    if (s != style) {
      out += sgrFor(s);
      style = s;
    }
    char32_t c = text[i];
    size_t units = 1;
    // Joins a surrogate pair so that it is measured and written as one character: D83D DE0A gives
    // 0x10000 + (0x3D << 10) + 0x20A = 0x1F60A.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      units = 2;
    }
    if (c == u'\n') {
      // The underline is switched off before the break, and forgetting the style makes the next
      // marked unit send its sequence again.
      out += "\x1b[0m\r\n";
      style = {0, -1};
      ++row;
      column = 1;
    } else {
      out += platform::utf16ToUtf8(text.substr(i, units));
      column += columns(c);
    }
    // Skips the second half of a surrogate pair; the loop's own increment accounts for the first.
    i += units - 1;
  }
  out += "\x1b[0m\r\n\r\n";
  ++row;
  if (client.candidatesShown() && !client.candidates().empty()) {
    // Whole items per row, a page of rows at a time; the page follows the highlight.
    const std::string prefix = "候補: ";
    const auto& candidates = client.candidates();
    // A negative highlight is treated as candidate 0, which selects the first page and is drawn
    // reversed.
    const size_t highlighted = client.highlighted() < 0 ? 0 : static_cast<size_t>(client.highlighted());
    // Seven columns are the prefix of 6 and one left free: 80 columns leave 73. Candidates take a
    // sixth of the height, 4 rows out of 24, and at least one row.
    const auto page = norvanta_type::layoutCandidates(candidates, highlighted, std::max(10, size.columns - 7),
                                                      static_cast<size_t>(std::max(1, size.rows / 6)));
    for (size_t r = 0; r < page.rows.size(); ++r) {
      out += r == 0 ? prefix : std::string(6, ' ');
      for (size_t k = 0; k < page.rows[r].size(); ++k) {
        const size_t i = page.rows[r][k];
        const bool isHighlighted = i == highlighted;
        if (k > 0) out += " ";
        // The brackets take the place of the two spaces, so an item is equally wide with and
        // without the highlight and the layout holds.
        out += isHighlighted ? "\x1b[7m[" : " ";
        // Numbers run through all pages: index 6 shows as 7 even when it opens the second page.
        out += std::to_string(i + 1) + " " + platform::utf16ToUtf8(candidates[i]);
        out += isHighlighted ? "]\x1b[0m" : " ";
      }
      out += "\r\n";
    }
    if (page.pageCount > 1) {
      out += std::string(6, ' ') + "\x1b[2m(" + std::to_string(page.page + 1) + "/" + std::to_string(page.pageCount) +
             "  ↑↓ で次の候補)\x1b[0m\r\n";
    }
    if (client.annotation()) appendWrapped(out, "意味: ", *client.annotation(), size.columns);
  }
  if (client.suggestion()) appendWrapped(out, "提案: ", *client.suggestion(), size.columns);
  if (menu) {
    out += "\r\nメニュー (キーで選ぶ, ほかのキーで閉じる):\r\n";
    // Counts only items that can be chosen. The key handling in main skips separators in the same
    // way, and the two must agree or a key would pick another item than the one it is shown
    // beside.
    size_t number = 0;
    for (const auto& item : menu->items) {
      if (item.separator) {
        out += "  ----\r\n";
        continue;
      }
      // There are 35 keys, so from the 36th item on the key is blank and the item cannot be
      // chosen.
      const std::string key = number < kMenuKeys.size() ? std::string(1, kMenuKeys[number]) : std::string(" ");
      ++number;
      appendWrapped(out, "  " + key + ". ", platform::utf8ToUtf16(item.title), size.columns);
    }
  }
  for (const auto& line : status) appendWrapped(out, "", platform::utf8ToUtf16(line), size.columns);
  // Comes after all other output, since each piece written moves the cursor.
  out += "\x1b[" + std::to_string(caretRow) + ";" + std::to_string(caretColumn) + "H\x1b[?25h";
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

// No path gives nothing, which turns the log display off. A file that cannot be examined counts as
// 0 bytes, so a log created by the menu choice is read from its beginning.
std::optional<long long> fileSize(const std::string& path) {
  if (path.empty()) return std::nullopt;
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return 0;
  return static_cast<long long>(info.st_size);
}

// The lines a log file gained after `start` bytes, without the log's prefix.
std::vector<std::string> linesAfter(const std::string& path, std::optional<long long> start) {
  std::vector<std::string> lines;
  if (!start) return lines;
  FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return lines;
  std::fseek(file, static_cast<long>(*start), SEEK_SET);
  char buffer[1024];
  // At most five non-empty lines are kept, which bounds what the screen has to show. A line over
  // 1023 bytes comes in pieces, and each piece counts as a line.
  while (std::fgets(buffer, sizeof buffer, file) != nullptr && lines.size() < 5) {
    std::string line = buffer;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.rfind("Norvanta: ", 0) == 0) line.erase(0, 10);
    if (!line.empty()) lines.push_back(line);
  }
  std::fclose(file);
  return lines;
}

}  // namespace

// Settles the socket path, connects, then loops: wait for a key or the server, take in what came,
// decode and handle the keys, redraw once. Quitting and the end of input leave the loop and
// deactivate the client; a lost connection returns 1 directly.
int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  std::string socketPath;
  std::string connection = "Norvanta_Connection";
  std::string application = "org.norvanta.type";
  // A FIFO that gets one line after every redraw, so a driving test can wait for the screen.
  std::string drawnFifo;
  std::string serverLog;
  bool printSocket = false;
  bool password = false;
  // An option with a value takes the next argument too, through the ++i in the assignment. As the
  // last argument it has none and ends in the usage text.
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--print-socket") {
      printSocket = true;
    } else if (argument == "--password") {
      password = true;
    } else if ((argument == "--socket" || argument == "--connection" || argument == "--app" ||
                argument == "--drawn-fifo" || argument == "--server-log") &&
               i + 1 < argc) {
      (argument == "--socket"       ? socketPath
       : argument == "--connection" ? connection
       : argument == "--app"        ? application
       : argument == "--server-log" ? serverLog
                                    : drawnFifo) = argv[++i];
    } else {
      std::fputs(kUsage, argument == "--help" ? stdout : stderr);
      return argument == "--help" ? 0 : 2;
    }
  }
  // An explicit --socket wins; the connection name is only used to work out a path when none was
  // given.
  if (socketPath.empty()) {
    std::string reason;
    const auto folder = platform::runtimeFolder(&reason);
    const auto path = folder ? platform::socketPath(*folder, connection) : std::nullopt;
    if (!path) {
      std::fprintf(stderr, "norvanta-type: no socket for %s: %s\n", connection.c_str(), reason.c_str());
      return 1;
    }
    socketPath = *path;
  }
  // Answered before connecting, so no server has to be running.
  if (printSocket) {
    std::printf("%s\n", socketPath.c_str());
    return 0;
  }
  std::string error;
  auto client = platform::InputMethodSocketClient::connect(socketPath, application, &error);
  if (!client) {
    std::fprintf(stderr, "norvanta-type: %s (is norvanta running?)\n", error.c_str());
    return 1;
  }
  // Opening a FIFO for writing waits until a reader has opened it, so the first screen appears
  // only after that. If the open fails, redraws go on without reports.
  FILE* drawn = drawnFifo.empty() ? nullptr : std::fopen(drawnFifo.c_str(), "w");
  // The input menu while it is open; an item's key chooses it, any other key closes it.
  std::optional<platform::Menu> menu;
  // What the last menu choice led to, shown until the next key.
  std::vector<std::string> status;
  auto redraw = [&] {
    draw(*client, application, menu, status);
    if (drawn) {
      // Written after draw has flushed stdout, so the reader is told only once the frame has been
      // sent.
      std::fputs("drawn\n", drawn);
      std::fflush(drawn);
    }
  };
  if (password) client->setPasswordField(true);
  // Made after the exits above, so their messages are printed with the terminal in its normal
  // mode.
  RawTerminal terminal;
  redraw();
  // Carries bytes from one pass to the next, as the escape sequence of one key may arrive in
  // several reads.
  std::string pending;
  while (true) {
    // The server also speaks between keys (the meaning annotation of a highlighted candidate).
    pollfd input[2] = {{STDIN_FILENO, POLLIN, 0}, {client->socketFd(), POLLIN, 0}};
    // A lone escape is the Escape key once no sequence follows it within 50 ms.
    const int ready = poll(input, 2, pending.empty() ? -1 : 50);
    // Tests for any event, not just POLLIN, so a hang-up also reaches receive.
    if (ready > 0 && input[1].revents != 0) {
      if (!client->receive(std::chrono::milliseconds(0))) {
        std::fputs("\r\nnorvanta-type: the server closed the connection\r\n", stderr);
        return 1;
      }
      // With no key waiting, the pass ends here, before the decoder could be asked about an
      // unfinished sequence. When both sides have data, the redraw at the end of the pass covers
      // both.
      if (input[0].revents == 0) {
        redraw();
        continue;
      }
    }
    if (ready > 0 && input[0].revents != 0) {
      char buffer[256];
      const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
      // The end of the input ends the program in the same way as the quit key.
      if (n <= 0) break;
      pending.append(buffer, static_cast<size_t>(n));
    }
    bool quit = false;
    // ready is 0 only when the 50 ms ran out, since the wait without a limit does not time out; a
    // waiting escape then counts as a key of its own.
    for (const auto& decoded : norvanta_type::decodeKeys(pending, ready == 0)) {
      if (decoded.kind == norvanta_type::DecodedKey::Kind::quit) {
        quit = true;
        break;
      }
      if (decoded.kind == norvanta_type::DecodedKey::Kind::menu) {
        // Pressed while the menu is open, the key asks for the menu again and does not close it.
        menu = client->menu();
        continue;
      }
      status.clear();
      // An open menu takes the key whatever it is; the continue below keeps it from being sent to
      // the server as typing.
      if (menu) {
        const auto& characters = decoded.event.characters;
        // Points into menu->items, so the menu may be reset only after the choice has been
        // handled.
        std::vector<const platform::MenuItem*> items;
        for (const auto& item : menu->items) {
          if (!item.separator) items.push_back(&item);
        }
        // The position in kMenuKeys is the item's index: "3" gives 2, the third item, and "b"
        // gives 10. In a menu of five items "b" is out of range and just closes it.
        const size_t chosen =
            characters.size() == 1 && characters[0] < 0x80 ? kMenuKeys.find(static_cast<char>(characters[0])) : kMenuKeys.npos;
        if (chosen != kMenuKeys.npos && chosen < items.size()) {
          // What the server says about the choice (a window it cannot open here) lands in its log;
          // the new lines of that log are shown here.
          const auto logStart = fileSize(serverLog);
          client->chooseMenuAction(items[chosen]->action);
          status.push_back("「" + items[chosen]->title + "」を選びました");
          for (const auto& line : linesAfter(serverLog, logStart)) status.push_back("  サーバー: " + line);
          if (serverLog.empty()) status.push_back("  (サーバーの応答はサーバーのログに出ます)");
        }
        menu.reset();
        continue;
      }
      if (!client->sendKey(decoded.event)) {
        std::fputs("\r\nnorvanta-type: the server closed the connection\r\n", stderr);
        return 1;
      }
    }
    if (quit) break;
    redraw();
  }
  // Not reached when the server has closed the connection, as those paths return earlier.
  client->deactivate();
  return 0;
}

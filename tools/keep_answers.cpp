// keep_answers.cpp — runs a console program at the terminal and keeps a copy of the lines typed
// for it, so that a second run can take them from a file after a typo is corrected:
//
//   keep_answers ANSWERS PROGRAM [ARGUMENT...]
//
// The program's standard input is a pseudo-terminal, so it still sees a console (and pauses at its
// end); its standard output and error stay the real terminal, so every byte it writes reaches the
// screen as it is. The lines are typed and edited at the real terminal in its own line mode. A
// key taken literally there (Ctrl-V DEL, Ctrl-V Ctrl-D) would still be a key to the line mode of
// the program's terminal, so each finished line goes first through a pseudo-terminal of the
// relay's own, in the same line mode as the program's, and what the relay reads back from it is
// what the program reads: that is passed on and kept. ANSWERS ends up holding exactly the bytes
// the program read, without the line that ended its closing pause, in a form `PROGRAM < ANSWERS`
// reads the same way. ANSWERS is never opened through a symbolic link, and only a regular file
// is written. Lines typed (or pasted) ahead of the program wait in the relay and are handed over
// one at a time, so the relay ends as soon as the program ends, however much is still waiting,
// even with the terminal's output paused (Ctrl-S) meanwhile.
//
// The program runs in a process group of its own in the terminal's foreground, so Ctrl-C reaches
// it and not the make or shell that started this. A program ended by a signal ends this the same
// way; otherwise the exit status is the program's.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

int child_exit_pipe[2] = {-1, -1};

void note_child_exit(int) {
  const int saved = errno;
  const char byte = 0;
  [[maybe_unused]] const ssize_t ignored = write(child_exit_pipe[1], &byte, 1);
  errno = saved;
}

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

// The signals a terminal sends to its foreground group, and the ones a background group gets
// when it touches the terminal: ignored here, as they were on entry in the program.
constexpr int terminal_signals[] = {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU};

struct saved_dispositions {
  struct sigaction actions[std::size(terminal_signals)];
};

saved_dispositions ignore_terminal_signals() {
  saved_dispositions saved{};
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (std::size_t i = 0; i < std::size(terminal_signals); ++i)
    sigaction(terminal_signals[i], &ignore, &saved.actions[i]);
  return saved;
}

// Suspending would stop the program with the terminal still given to it and nobody to take it
// back, so Ctrl-Z is ignored in the program too.
void restore_for_program(const saved_dispositions& saved) {
  for (std::size_t i = 0; i < std::size(terminal_signals); ++i)
    if (terminal_signals[i] != SIGTSTP) sigaction(terminal_signals[i], &saved.actions[i], nullptr);
}

// A pseudo-terminal that reads whole lines and neither echoes (the real terminal already has) nor
// turns bytes into signals. Both of the relay's are made so: what the first gives back holds
// none of the keys its line mode takes, so the second passes it on as it is.
bool make_line_terminal(int& controller, int& program_side, char& end_of_file) {
  if (openpty(&controller, &program_side, nullptr, nullptr, nullptr) != 0) return false;
  termios modes{};
  if (tcgetattr(program_side, &modes) != 0) return false;
  modes.c_lflag |= ICANON;
  modes.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ISIG | IEXTEN);
  modes.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON);
  modes.c_oflag &= ~OPOST;
  end_of_file = static_cast<char>(modes.c_cc[VEOF]);
  fcntl(controller, F_SETFD, FD_CLOEXEC);
  return tcsetattr(program_side, TCSANOW, &modes) == 0;
}

// The relay's own pseudo-terminal: typed lines go in at `typed`, and come out at `edited` as the
// program would read them, one read per line (or per end of file). Both ends are non-blocking:
// the relay itself must never wait on a write, or a program that ends (or is ended by Ctrl-C)
// while its input is still full would leave the relay stuck behind it.
struct line_editor {
  int typed = -1;
  int edited = -1;
};

bool set_non_blocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags != -1 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool make_line_editor(line_editor& editor) {
  char unused = 0;
  if (!make_line_terminal(editor.typed, editor.edited, unused)) return false;
  return set_non_blocking(editor.edited) && set_non_blocking(editor.typed) &&
         fcntl(editor.edited, F_SETFD, FD_CLOEXEC) == 0;
}

// One read of the program: a line, or what Ctrl-D handed over without a line end (then followed
// by an end of file, so the program's read ends there too; an empty one is an end of file).
struct input_piece {
  std::string text;
  bool end_of_file = false;
};

// What the relay holds for the program and what it has handed over. A piece is handed over only
// once the program has read the one before, so the program's terminal never holds more than one
// piece: whatever the student types ahead waits here, where an ending program cannot leave it
// stuck, and at the end the one unread piece, if any, is all that was given and not read.
struct program_input {
  std::deque<input_piece> waiting;
  std::size_t waiting_bytes = 0;
  std::vector<input_piece> given;
  std::string rest_of_last;  // what a short write left of the last piece given
};

// More than any answers need: past it the terminal is not read, so a paste that does not end
// waits in the terminal rather than in the relay's memory.
constexpr std::size_t most_waiting = 1 << 20;

std::string given_text(const std::vector<input_piece>& given) {
  std::string text;
  for (const input_piece& piece : given)
    text += piece.text;
  return text;
}

void keep(int answers_fd, const std::string& text) {
  if (answers_fd < 0) return;
  if (ftruncate(answers_fd, 0) == 0) {
    lseek(answers_fd, 0, SEEK_SET);
    write_all(answers_fd, text.data(), text.size());
  }
}

// Whether the program's terminal holds a line (or an end of file) the program has not read yet.
// poll() has the terminal take in what was written to it first, so a piece just given counts.
bool program_has_unread(int program_side) {
  pollfd unread{program_side, POLLIN, 0};
  return poll(&unread, 1, 0) > 0 && (unread.revents & POLLIN) != 0;
}

// Writes what it can of `pending` to a non-blocking descriptor; what is left stays in `pending`.
void write_some(int fd, std::string& pending) {
  while (!pending.empty()) {
    const ssize_t put = write(fd, pending.data(), pending.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    pending.erase(0, static_cast<std::size_t>(put));
  }
}

// Hands the next waiting piece to the program once it has read everything given before.
void give_next(program_input& input, int controller, int program_side, char end_of_file,
               int answers_fd) {
  if (!input.rest_of_last.empty()) {
    write_some(controller, input.rest_of_last);
    return;
  }
  if (input.waiting.empty() || program_has_unread(program_side)) return;
  input_piece piece = std::move(input.waiting.front());
  input.waiting.pop_front();
  input.waiting_bytes -= piece.text.size();
  input.rest_of_last = piece.text;
  if (piece.end_of_file) input.rest_of_last += end_of_file;
  write_some(controller, input.rest_of_last);
  input.given.push_back(std::move(piece));
  keep(answers_fd, given_text(input.given));
}

// Moves what the editor gives back into the program's queue, as the program will read it.
void take_edited(const line_editor& editor, program_input& input) {
  for (;;) {
    char buffer[4096];
    const ssize_t got = read(editor.edited, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return;  // nothing more for now
    input_piece piece;
    piece.text.assign(buffer, static_cast<std::size_t>(got > 0 ? got : 0));
    piece.end_of_file = got == 0 || buffer[got - 1] != '\n';
    input.waiting_bytes += piece.text.size();
    input.waiting.push_back(std::move(piece));
  }
}

// Passes the terminal's lines on, through the editor, until the program ends; returns its wait
// status. While a piece waits for the program to read the one before, the program's terminal is
// looked at again every few milliseconds: it tells nobody when it has been read.
int relay(pid_t program, int controller, int program_side, char end_of_file,
          const line_editor& editor, int answers_fd, program_input& input) {
  bool terminal_open = true;
  std::string to_editor;
  for (;;) {
    const bool reading = terminal_open && input.waiting_bytes + to_editor.size() < most_waiting;
    pollfd watched[4] = {{child_exit_pipe[0], POLLIN, 0},
                         {editor.edited, POLLIN, 0},
                         {reading ? STDIN_FILENO : -1, POLLIN, 0},
                         {to_editor.empty() ? -1 : editor.typed, POLLOUT, 0}};
    const bool held = !input.waiting.empty() || !input.rest_of_last.empty();
    if (poll(watched, 4, held ? 10 : -1) < 0 && errno != EINTR) break;
    int status = 0;
    if (waitpid(program, &status, WNOHANG) == program) return status;
    if ((watched[1].revents & POLLIN) != 0) take_edited(editor, input);
    give_next(input, controller, program_side, end_of_file, answers_fd);
    if (!to_editor.empty()) write_some(editor.typed, to_editor);
    if (!reading || (watched[2].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    char buffer[4096];
    const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // Ctrl-D at the start of a line, or a terminal that went away: the program reads an end.
      to_editor += end_of_file;
      if (got < 0 || (watched[2].revents & POLLHUP) != 0) terminal_open = false;
    } else {
      const std::size_t size = static_cast<std::size_t>(got);
      to_editor.append(buffer, size);
      // Ctrl-D after some characters hands them over without a line end.
      if (buffer[size - 1] != '\n') to_editor += end_of_file;
    }
    write_some(editor.typed, to_editor);
  }
  int status = 0;
  waitpid(program, &status, 0);
  return status;
}

// What the program read: the piece still unread in its terminal is left out, and so is the line
// that ended the pause of a program that ran to its end.
std::string answers_read(program_input& input, int program_side, int status) {
  std::vector<input_piece>& read = input.given;
  if (!read.empty() && (program_has_unread(program_side) || !input.rest_of_last.empty()))
    read.pop_back();
  if (WIFEXITED(status) && !read.empty() && !read.back().end_of_file) read.pop_back();
  return given_text(read);
}

// The answers file, never reached through a symbolic link (a link planted at the name would have
// the answers written wherever it points) and never anything but a regular file (a FIFO would
// hold the relay up or hand the answers to its reader). -1, with a line saying why, when it
// cannot be kept; the program runs all the same.
int open_answers(const char* path) {
  int fd = open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
  struct stat found {};
  const char* why = nullptr;
  if (fd < 0) {
    why = std::strerror(errno);
  } else if (fstat(fd, &found) != 0 || !S_ISREG(found.st_mode)) {
    why = "not a regular file";
  } else if (ftruncate(fd, 0) != 0 || fcntl(fd, F_SETFL, O_WRONLY) != 0) {
    why = std::strerror(errno);
  }
  if (why == nullptr) return fd;
  if (fd >= 0) close(fd);
  std::fprintf(stderr, "keep_answers: cannot keep the answers in %s: %s\n", path, why);
  return -1;
}

int run_directly(char** program) {
  execvp(program[0], program);
  std::fprintf(stderr, "keep_answers: cannot run %s: %s\n", program[0], std::strerror(errno));
  return 127;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: keep_answers ANSWERS PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  char** program = argv + 2;
  // Without a terminal there is nothing to relay, and from the background the terminal is not
  // ours to hand over: the program reads its input as it is.
  if (isatty(STDIN_FILENO) != 1 || tcgetpgrp(STDIN_FILENO) != getpgrp())
    return run_directly(program);

  const int answers_fd = open_answers(argv[1]);
  int controller = -1;
  int program_side = -1;
  char end_of_file = 4;
  line_editor editor;
  if (!make_line_terminal(controller, program_side, end_of_file) || !set_non_blocking(controller) ||
      !make_line_editor(editor) || pipe2(child_exit_pipe, O_CLOEXEC) != 0) {
    std::fprintf(stderr, "keep_answers: no pseudo-terminal: %s\n", std::strerror(errno));
    return run_directly(program);
  }
  struct sigaction on_child {};
  on_child.sa_handler = note_child_exit;
  sigemptyset(&on_child.sa_mask);
  on_child.sa_flags = SA_NOCLDSTOP;
  sigaction(SIGCHLD, &on_child, nullptr);

  const saved_dispositions saved = ignore_terminal_signals();
  // A terminal that cannot be handed over stays with the group it has; the program then shares
  // its signals with the caller, as it would without this relay.
  const pid_t starting_group = tcgetpgrp(STDIN_FILENO);
  const pid_t own_group = getpgrp();
  setpgid(0, 0);
  const bool in_foreground = tcsetpgrp(STDIN_FILENO, getpgrp()) == 0;
  if (!in_foreground) setpgid(0, own_group);

  const pid_t child = fork();
  if (child == 0) {
    restore_for_program(saved);
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigaction(SIGCHLD, &default_action, nullptr);
    dup2(program_side, STDIN_FILENO);
    close(program_side);
    _exit(run_directly(program));
  }
  program_input input;
  const int status =
      child < 0 ? 0
                : relay(child, controller, program_side, end_of_file, editor, answers_fd, input);
  if (in_foreground) tcsetpgrp(STDIN_FILENO, starting_group);
  keep(answers_fd, answers_read(input, program_side, status));
  if (child < 0) {
    std::fprintf(stderr, "keep_answers: cannot start %s: %s\n", program[0], std::strerror(errno));
    return 127;
  }
  if (WIFSIGNALED(status)) {
    const int signal_number = WTERMSIG(status);
    std::signal(signal_number, SIG_DFL);
    sigset_t only{};
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal_number);
    return 128 + signal_number;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

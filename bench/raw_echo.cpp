// The fastest a key can come back through a terminal: raw mode, one read,
// one write. The benchmark measures mvgen's echo against this program's.

#include <termios.h>
#include <unistd.h>

int main() {
    termios original{};
    const bool terminal = tcgetattr(STDIN_FILENO, &original) == 0;
    if (terminal) {
        termios raw = original;
        cfmakeraw(&raw);
        (void)tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    char buffer[256];
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) break;
        // Ctrl+D ends it, as the benchmark's last key.
        if (buffer[got - 1] == '\x04') break;
        if (write(STDOUT_FILENO, buffer, static_cast<size_t>(got)) != got) break;
    }
    if (terminal) (void)tcsetattr(STDIN_FILENO, TCSANOW, &original);
    return 0;
}

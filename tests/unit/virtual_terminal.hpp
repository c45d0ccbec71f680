#pragma once

// libvterm's 80x24 screen, fed the bytes the program writes, for the tests
// that compare what a terminal shows.

#include <cstdint>
#include <string>
#include <string_view>

#include <vterm.h>

namespace mvgen {

inline void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// What the terminal does with a character written in its last column.
enum class EdgeKind {
    waits,  // the cursor waits there; the next character goes to the next row
    stays,  // no wrap at all: the next character overwrites that cell
};

class VirtualTerminal {
public:
    static constexpr int rows = 24;
    static constexpr int columns = 80;

    explicit VirtualTerminal(EdgeKind edge = EdgeKind::waits) : vt_(vterm_new(rows, columns)) {
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        callbacks_.sb_pushline = &VirtualTerminal::pushLine;
        vterm_screen_set_callbacks(screen_, &callbacks_, this);
        vterm_screen_reset(screen_, 1);
        // Auto-wrap off, as a terminal without it has it.
        if (edge == EdgeKind::stays) write("\x1b[?7l");
    }
    ~VirtualTerminal() { vterm_free(vt_); }
    VirtualTerminal(const VirtualTerminal&) = delete;
    VirtualTerminal& operator=(const VirtualTerminal&) = delete;

    void write(std::string_view bytes) {
        if (!bytes.empty()) vterm_input_write(vt_, bytes.data(), bytes.size());
    }

    // The row's characters, with trailing blanks removed.
    std::string row(int r) const {
        std::string text;
        text.reserve(static_cast<std::size_t>(columns) * 2);
        VTermScreenCell cell;
        for (int c = 0; c < columns; ++c) {
            vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
            appendUtf8(text, cell.chars[0] == 0 ? ' ' : cell.chars[0]);
        }
        const std::size_t last = text.find_last_not_of(' ');
        return last == std::string::npos ? std::string() : text.substr(0, last + 1);
    }

    VTermPos cursor() const {
        VTermPos pos{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
        return pos;
    }

    int scrolled() const { return scrolled_; }

private:
    static int pushLine(int, const VTermScreenCell*, void* user) {
        ++static_cast<VirtualTerminal*>(user)->scrolled_;
        return 1;
    }

    VTerm* vt_;
    VTermScreen* screen_ = nullptr;
    VTermScreenCallbacks callbacks_{};
    int scrolled_ = 0;
};

}  // namespace mvgen

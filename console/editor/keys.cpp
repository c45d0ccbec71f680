#include "console/editor/keys.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "console/editor/text.hpp"

namespace mvgen {

namespace {

constexpr unsigned char escapeCode = 0x1B;
constexpr unsigned char carriageReturn = 0x0D;

// The bytes that a client may send behind the CR of Enter.
bool endsEnter(unsigned char byte) { return byte == 0x0A || byte == 0x00; }

KeyPress namedKey(Key key) { return KeyPress{key, {}, 0}; }

KeyPress characterKey(std::string_view sequence) {
    KeyPress press{Key::character, {}, static_cast<std::uint8_t>(sequence.size())};
    for (std::size_t i = 0; i < sequence.size(); ++i) press.bytes[i] = sequence[i];
    return press;
}

bool isParameterByte(unsigned char b) { return b >= 0x30 && b <= 0x3F; }
bool isIntermediateByte(unsigned char b) { return b >= 0x20 && b <= 0x2F; }
bool isFinalByte(unsigned char b) { return b >= 0x40 && b <= 0x7E; }

// The key that a sequence ending in a letter names, after CSI or SS3.
Key letterKey(char final) {
    switch (final) {
    case 'A': return Key::up;
    case 'B': return Key::down;
    case 'C': return Key::right;
    case 'D': return Key::left;
    case 'H': return Key::home;
    case 'F': return Key::end;
    default: return Key::unknown;
    }
}

// Ins as the emulations of comms programs send it: ESC [ @ and ESC [ L;
// End as ANSI-BBS clients send it: ESC [ K, which no other family sends
// for a key.
Key csiLetterKey(std::string_view body) {
    if (body == "@" || body == "L") return Key::insert;
    if (body == "K") return Key::end;
    return letterKey(body.back());
}

// The key a finished CSI sequence names ("ESC [" already stripped).
Key csiKey(std::string_view body) {
    const char final = body.back();
    if (final != '~') return csiLetterKey(body);
    // The first parameter alone decides; modifiers follow a semicolon.
    const std::string_view parameters = body.substr(0, body.size() - 1);
    const std::string_view first = parameters.substr(0, parameters.find(';'));
    if (first == "1" || first == "7") return Key::home;
    if (first == "4" || first == "8") return Key::end;
    if (first == "2") return Key::insert;
    if (first == "3") return Key::del;
    return Key::unknown;
}

enum class SequenceState { incomplete, complete, broken };

// Classifies a pending sequence that starts with ESC [.
SequenceState csiSequenceState(std::string_view seq) {
    if (seq.size() == 2) return SequenceState::incomplete;
    const auto last = static_cast<unsigned char>(seq.back());
    // The Linux console's function keys: ESC [ [ and one more byte.
    if (seq[2] == '[') {
        if (seq.size() == 3) return SequenceState::incomplete;
        return last >= 0x20 && last <= 0x7E ? SequenceState::complete : SequenceState::broken;
    }
    if (isFinalByte(last)) return SequenceState::complete;
    // rxvt ends shifted keys with "$".
    if (last == '$' && seq.size() > 3) return SequenceState::complete;
    if (isParameterByte(last) || isIntermediateByte(last)) return SequenceState::incomplete;
    return SequenceState::broken;
}

// Classifies the pending escape sequence after its newest byte.
SequenceState escapeSequenceState(std::string_view seq) {
    if (seq.size() < 2) return SequenceState::incomplete;
    const auto introducer = static_cast<unsigned char>(seq[1]);
    if (introducer == '[') return csiSequenceState(seq);
    if (introducer == 'O') {
        if (seq.size() == 2) return SequenceState::incomplete;
        const auto last = static_cast<unsigned char>(seq.back());
        if (isParameterByte(last)) return SequenceState::incomplete;  // modifiers
        return isFinalByte(last) ? SequenceState::complete : SequenceState::broken;
    }
    // Del as an ANSI emulation sends it.
    if (introducer == 0x7F) return SequenceState::complete;
    // ESC and any other byte: the ESC was a lone Esc typed quickly, and the
    // byte starts afresh. (Alt chords, sent the same way, have no meaning
    // here; erasing the line and typing the key is the lesser surprise.)
    return SequenceState::broken;
}

KeyPress completedEscapeKey(std::string_view seq) {
    const char introducer = seq[1];
    if (introducer == '[' && seq[2] != '[' && isFinalByte(static_cast<unsigned char>(seq.back()))) {
        return namedKey(csiKey(seq.substr(2)));
    }
    if (introducer == 'O') return namedKey(letterKey(seq.back()));
    if (static_cast<unsigned char>(introducer) == 0x7F) return namedKey(Key::del);
    return namedKey(Key::unknown);
}

// The key that the terminal's entry gives exactly these bytes, if any.
std::optional<Key> entryKey(const KeyDecoder& decoder, std::string_view bytes) {
    if (decoder.terminal == nullptr) return std::nullopt;
    const TerminalCapabilities& t = *decoder.terminal;
    const std::pair<const std::string*, Key> named[] = {
        {&t.keyUp, Key::up},
        {&t.keyDown, Key::down},
        {&t.keyLeft, Key::left},
        {&t.keyRight, Key::right},
        {&t.keyHome, Key::home},
        {&t.keyEnd, Key::end},
        {&t.keyInsert, Key::insert},
        {&t.keyDelete, Key::del},
        {&t.keyBackspace, Key::backspaceControl},
    };
    for (const auto& [sequence, key] : named) {
        if (!sequence->empty() && *sequence == bytes) return key;
    }
    return std::nullopt;
}

// Whether the bytes begin, but are not, a sequence of the terminal's entry.
bool beginsEntryKey(const KeyDecoder& decoder, std::string_view bytes) {
    if (decoder.terminal == nullptr) return false;
    const TerminalCapabilities& t = *decoder.terminal;
    const std::string* const sequences[] = {&t.keyUp,     &t.keyDown,   &t.keyLeft,
                                            &t.keyRight,  &t.keyHome,   &t.keyEnd,
                                            &t.keyInsert, &t.keyDelete, &t.keyBackspace};
    return std::ranges::any_of(sequences, [bytes](const std::string* sequence) {
        return sequence->size() > bytes.size() && sequence->starts_with(bytes);
    });
}

}  // namespace

KeyPress byteKey(unsigned char byte) {
    KeyPress press{static_cast<Key>(byte), {}, 1};
    press.bytes[0] = static_cast<char>(byte);
    return press;
}

namespace {

constexpr unsigned char markByte = 0xFF;

}  // namespace

int keyWaitMs(const KeyDecoder& decoder) {
    if (!keyPending(decoder)) return -1;
    if (decoder.pending.empty() && decoder.markBytes == 0 && !callerBytesPending(decoder))
        return enterRestWaitMs;
    if (decoder.pending.size() == 1 && static_cast<unsigned char>(decoder.pending[0]) == escapeCode)
        return loneEscapeWaitMs;
    return sequenceRestWaitMs;
}

void flushPendingKeys(KeyDecoder& decoder, std::vector<KeyPress>& keys) {
    decoder.afterCarriageReturn = false;
    if (decoder.charset != nullptr) dropPendingCallerBytes(*decoder.charset);
    if (!decoder.pending.empty()) {
        if (static_cast<unsigned char>(decoder.pending[0]) == escapeCode) {
            keys.push_back(namedKey(decoder.pending.size() == 1 ? Key::escape : Key::unknown));
        } else {
            for (const char c : decoder.pending)
                keys.push_back(byteKey(static_cast<unsigned char>(c)));
        }
        decoder.pending.clear();
    }
    // A mark cut short, which came after what was pending: a lone 0xFF is
    // that byte; 0xFF 0x00 names nothing.
    if (decoder.markBytes == 1) keys.push_back(byteKey(markByte));
    if (decoder.markBytes == 2) keys.push_back(namedKey(Key::unknown));
    decoder.markBytes = 0;
}

namespace {

// Whether a single byte may be a key of the terminal's entry before its
// meaning here: any control byte (apple2e's Right is ^U, which erases the
// line otherwise; cons25's Del is DEL), but Enter, Tab and the break keys
// keep theirs whatever the entry says, and ESC starts sequences.
bool mayBeEntryKey(unsigned char byte) {
    switch (byte) {
    case carriageReturn:
    case escapeCode:
    case static_cast<unsigned char>(Key::tab):
    case static_cast<unsigned char>(Key::ctrlC):
    case static_cast<unsigned char>(Key::ctrlBackslash): return false;
    default: return isControlByte(byte);
    }
}

// A byte with nothing pending before it: a key of its own, the end of an
// Enter, or the start of an escape sequence or of a UTF-8 character.
void startKey(KeyDecoder& decoder, unsigned char byte, std::vector<KeyPress>& keys) {
    const bool restOfEnter = decoder.afterCarriageReturn && endsEnter(byte);
    decoder.afterCarriageReturn = byte == carriageReturn;
    if (restOfEnter) return;
    const char single = static_cast<char>(byte);
    const std::optional<Key> named =
        mayBeEntryKey(byte) ? entryKey(decoder, std::string_view(&single, 1)) : std::nullopt;
    if (named) {
        keys.push_back(namedKey(*named));
        return;
    }
    const bool startsCharacter = decoder.rules != TextRules::singleByte && isUtf8LeadByte(byte);
    if (byte == escapeCode || startsCharacter) {
        decoder.pending.push_back(static_cast<char>(byte));
    } else {
        keys.push_back(byteKey(byte));
    }
}

void decodeLocaleByte(KeyDecoder& decoder, unsigned char byte, std::vector<KeyPress>& keys) {
    if (decoder.pending.empty()) {
        startKey(decoder, byte, keys);
        return;
    }
    decoder.pending.push_back(static_cast<char>(byte));
    if (static_cast<unsigned char>(decoder.pending[0]) == escapeCode) {
        if (const std::optional<Key> named = entryKey(decoder, decoder.pending)) {
            keys.push_back(namedKey(*named));
            decoder.pending.clear();
            return;
        }
        SequenceState sequence = escapeSequenceState(decoder.pending);
        if (sequence == SequenceState::broken && beginsEntryKey(decoder, decoder.pending)) {
            sequence = SequenceState::incomplete;
        }
        switch (sequence) {
        case SequenceState::incomplete:
            // A sequence that runs on and on is still consumed whole, but
            // only its start and its final byte decide the key: the bytes
            // in between are not kept, so memory stays bounded.
            if (decoder.pending.size() > maxPendingKeyBytes) decoder.pending.pop_back();
            return;
        case SequenceState::complete:
            keys.push_back(completedEscapeKey(decoder.pending));
            decoder.pending.clear();
            return;
        case SequenceState::broken: break;
        }
    } else {
        const std::size_t length = utf8SequenceLength(decoder.pending);
        if (length == decoder.pending.size()) {
            keys.push_back(characterKey(decoder.pending));
            decoder.pending.clear();
            return;
        }
        if (isUtf8Prefix(decoder.pending)) return;
    }
    // The byte cannot continue what is pending: settle that, then decode the
    // byte on its own.
    decoder.pending.pop_back();
    flushPendingKeys(decoder, keys);
    startKey(decoder, byte, keys);
}

// A byte as the caller sent it: in the caller's set, turned into the
// locale's bytes first.
void decodeByte(KeyDecoder& decoder, unsigned char byte, std::vector<KeyPress>& keys) {
    if (decoder.charset == nullptr) {
        decodeLocaleByte(decoder, byte, keys);
        return;
    }
    decoder.converted.clear();
    takeCallerByte(*decoder.charset, byte, decoder.converted);
    for (const char c : decoder.converted)
        decodeLocaleByte(decoder, static_cast<unsigned char>(c), keys);
}

}  // namespace

// The marks come first: 0xFF 0x00 0x00 is a BREAK, 0xFF 0xFF a received
// 0xFF, and 0xFF 0x00 and another byte that byte received with a parity or
// framing error (kept, as the raw modes do not check parity).
void feedKeyByte(KeyDecoder& decoder, unsigned char byte, std::vector<KeyPress>& keys) {
    if (decoder.marking == ByteMarking::none) {
        decodeByte(decoder, byte, keys);
        return;
    }
    switch (decoder.markBytes) {
    case 0:
        if (byte == markByte) {
            decoder.markBytes = 1;
            return;
        }
        decodeByte(decoder, byte, keys);
        return;
    case 1:
        decoder.markBytes = 0;
        if (byte == 0x00) {
            decoder.markBytes = 2;
            return;
        }
        decodeByte(decoder, markByte, keys);
        if (byte != markByte) decodeByte(decoder, byte, keys);
        return;
    default:
        decoder.markBytes = 0;
        if (byte == 0x00) {
            // The BREAK ends whatever key was on its way.
            flushPendingKeys(decoder, keys);
            keys.push_back(namedKey(Key::serialBreak));
            return;
        }
        decodeByte(decoder, byte, keys);
        return;
    }
}

}  // namespace mvgen

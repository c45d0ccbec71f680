// The web door's page: a terminal of 80 x 24 (on a narrow window, fewer
// columns and more rows) that reaches mvgen over a WebSocket at "door" beside the page (wss:// where the page came over
// HTTPS).
//
// To the door the page sends frames, never bare bytes, so that nothing a
// caller types can be read as anything but keys:
//     0x00, length (2 bytes, big-endian), that many bytes: keys as typed
//     0x01, columns (2 bytes), rows (2 bytes):            the window's size
// The size goes first, when the connection opens, and again whenever it
// changes. What comes back is in frames too:
//     0x00, length (2 bytes), that many bytes: the terminal's output
//     0x02:                                    the board has received the form
// so that nothing the terminal shows can pass for the board's word.
(function () {
    "use strict";

    var KEYS = 0x00;
    var SIZE = 0x01;
    var OUTPUT = 0x00;
    var RECEIVED = 0x02;
    var COLUMNS = 80;
    var ROWS = 24;
    var FONT_SIZE = 16;
    var SMALLEST_FONT_SIZE = 12;
    var MAX_KEYS = 0xffff;

    var status = document.getElementById("status");
    var term = new Terminal({
        cols: COLUMNS,
        rows: ROWS,
        scrollback: 0,
        cursorBlink: true,
        fontFamily: "monospace",
        fontSize: FONT_SIZE
    });
    var fit = new FitAddon.FitAddon();
    term.loadAddon(fit);
    term.open(document.getElementById("terminal"));

    function show(text, failed) {
        status.textContent = text;
        status.className = failed ? "failed" : "";
    }

    function doorAddress() {
        var address = new URL("door", window.location.href);
        address.protocol = address.protocol === "https:" ? "wss:" : "ws:";
        address.hash = "";
        return address.href;
    }

    var socket = new WebSocket(doorAddress());
    socket.binaryType = "arraybuffer";
    var opened = false;
    var ended = false;
    var received = false;
    var broken = false;
    var shown = 0;
    var pending = new Uint8Array(0);

    function send(frame) {
        if (socket.readyState === WebSocket.OPEN) {
            socket.send(frame);
        }
    }

    function sendKeys(bytes) {
        for (var start = 0; start < bytes.length; start += MAX_KEYS) {
            var part = bytes.subarray(start, Math.min(bytes.length, start + MAX_KEYS));
            var frame = new Uint8Array(3 + part.length);
            frame[0] = KEYS;
            frame[1] = part.length >> 8;
            frame[2] = part.length & 0xff;
            frame.set(part, 3);
            send(frame);
        }
    }

    function sendSize() {
        var frame = new Uint8Array([SIZE, term.cols >> 8, term.cols & 0xff,
                                    term.rows >> 8, term.rows & 0xff]);
        send(frame);
    }

    // 80 x 24 where the window has room for it. Where it has not, a
    // smaller font, down to SMALLEST_FONT_SIZE, for up to 80 columns; and
    // with fewer columns (mvgen wraps its text then, and a screen takes
    // more rows) as many rows as the window has room for, at least 24, so
    // that a whole review stays in view above its question.
    function fitWindow() {
        var size = FONT_SIZE;
        var proposed;
        for (;;) {
            if (term.options.fontSize !== size) {
                term.options.fontSize = size;
            }
            proposed = fit.proposeDimensions();
            if (!proposed || !proposed.cols || proposed.cols >= COLUMNS ||
                    size === SMALLEST_FONT_SIZE) {
                break;
            }
            size -= 1;
        }
        var columns = proposed && proposed.cols ? Math.min(COLUMNS, proposed.cols) : COLUMNS;
        columns = Math.max(columns, 20);
        var rows = ROWS;
        if (columns < COLUMNS && proposed && proposed.rows) {
            rows = Math.max(ROWS, proposed.rows);
        }
        if (columns !== term.cols || rows !== term.rows) {
            term.resize(columns, rows);
        }
    }

    var encoder = new TextEncoder();
    term.onData(function (data) {
        sendKeys(encoder.encode(data));
    });
    // Bytes that are no text (some mouse reports): each character one byte.
    term.onBinary(function (data) {
        var bytes = new Uint8Array(data.length);
        for (var i = 0; i < data.length; i++) {
            bytes[i] = data.charCodeAt(i) & 0xff;
        }
        sendKeys(bytes);
    });
    term.onResize(sendSize);
    window.addEventListener("resize", fitWindow);

    socket.onopen = function () {
        opened = true;
        show("Connected. Answer the questions in the window below.", false);
        fitWindow();
        sendSize();
        term.focus();
    };
    function showOutput(bytes) {
        term.write(bytes, function () {
            shown += bytes.length;
        });
    }

    // Frames may be cut anywhere between messages. The terminal decodes
    // the output as UTF-8 itself, keeping a character that is cut between
    // two frames.
    function takeFrames(bytes) {
        var joined = new Uint8Array(pending.length + bytes.length);
        joined.set(pending);
        joined.set(bytes, pending.length);
        var at = 0;
        while (at < joined.length && !broken) {
            if (joined[at] === OUTPUT) {
                if (joined.length - at < 3) {
                    break;
                }
                var length = (joined[at + 1] << 8) | joined[at + 2];
                if (joined.length - at < 3 + length) {
                    break;
                }
                showOutput(joined.slice(at + 3, at + 3 + length));
                at += 3 + length;
            } else if (joined[at] === RECEIVED) {
                received = true;
                show("The board has received your form.", false);
                at += 1;
            } else {
                // Not the door's frames: nothing more of it can be shown.
                broken = true;
            }
        }
        pending = broken ? new Uint8Array(0) : joined.slice(at);
    }

    socket.onmessage = function (event) {
        takeFrames(new Uint8Array(event.data));
    };
    socket.onclose = function () {
        ended = true;
        term.options.disableStdin = true;
        term.options.cursorBlink = false;
        if (!opened) {
            show("The board could not be reached. Check your connection to the internet and " +
                 "reload this page; if it still fails, the door may be closed or busy: try " +
                 "again later.", true);
        } else if (received) {
            show("The call has ended. The board has received your form: thank you.", false);
        } else {
            // The door's word that the form is in the spool never came.
            show("The call has ended. Your answers were not kept: reload this page to " +
                 "start again.", false);
        }
    };

    // For the page's tests: the terminal, the connection, and the count of
    // bytes the terminal has taken in so far.
    window.mvgenDoor = {
        terminal: term,
        socket: socket,
        ended: function () { return ended; },
        received: function () { return received; },
        shown: function () { return shown; }
    };
    fitWindow();
})();

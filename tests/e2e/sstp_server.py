"""An SSTP test server on 127.0.0.1 that records the exact bytes of every connection.

It answers in the ways servers seen in the wild do (`mode`):
  NORMAL     "SSTP/1.4 200 OK" CR LF, a header, an empty line
  NUL        the same followed by one NUL byte
  KEEP_OPEN  "SSTP/1.2 200 OK" CR LF CR LF, and the connection is never closed by the server
  UTF8       a reply with "Charset: UTF-8" and a UTF-8 "Script:" echo of the request's script
  SILENT     no reply at all; the connection stays open
  PIECES     a reply in four writes 50 ms apart, as a Linux SSTP host writes it: the status
             line, a "Charset:" line, a "Script:" echo, the empty line
  STATUS_ONLY  the status line alone, never the empty line; the connection stays open
and `close_listener()` takes the server away altogether (connections are refused), while
`open_listener()` brings it back on the same port.

The server runs on a thread of the test process; the program under test sees a plain TCP peer.
"""

import selectors
import socket
import threading
import time

NORMAL, NUL, KEEP_OPEN, UTF8, SILENT = "normal", "nul", "keep-open", "utf8", "silent"
PIECES, STATUS_ONLY = "pieces", "status-only"
PIECE_INTERVAL = 0.05

NORMAL_REPLY = b"SSTP/1.4 200 OK\r\nCharset: Shift_JIS\r\n\r\n"
KEEP_OPEN_REPLY = b"SSTP/1.2 200 OK\r\n\r\n"
END = b"\r\n\r\n"


class Connection:
    def __init__(self, sock, mode):
        self.sock = sock
        self.mode = mode
        self.data = b""
        self.opened = time.monotonic()
        self.completed = None        # time the request's closing empty line arrived
        self.replied = None          # the bytes sent back, once sent
        self.closed_by_client = False
        self.closed = None           # time the connection ended
        self.pending = []            # (due time, bytes) still to write, PIECES mode
        self.write_failed = False    # a write found the connection closed by the client

    @property
    def request(self):
        """The bytes up to and including the first empty line; None while incomplete."""
        end = self.data.find(END)
        return None if end < 0 else self.data[:end + len(END)]


def script_of(request, encoding="cp932"):
    for line in request.split(b"\r\n"):
        if line.startswith(b"Script: "):
            return line[len(b"Script: "):].decode(encoding, errors="replace")
    return None


class SstpServer:
    def __init__(self, port=0, host="127.0.0.1", mode=NORMAL, linger=5.0):
        self.host = host
        self.port = port
        self.mode = mode
        self.linger = linger  # how long a replied connection waits for the client to close
        self.connections = []
        self._lock = threading.Condition()
        self._selector = selectors.DefaultSelector()
        self._listener = None
        self._wake_r, self._wake_w = socket.socketpair()
        self._selector.register(self._wake_r, selectors.EVENT_READ, "wake")
        self._commands = []
        self._running = False
        self._thread = None

    # ---- life ----
    def start(self):
        self._open()
        self._running = True
        self._thread = threading.Thread(target=self._loop, name="sstp-server", daemon=True)
        self._thread.start()
        return self

    def stop(self):
        if not self._running:
            return
        self._running = False
        self._wake()
        self._thread.join(5)
        for conn in self.connections:
            if conn.closed is None:
                conn.sock.close()
                conn.closed = time.monotonic()
        if self._listener:
            self._listener.close()
            self._listener = None
        self._selector.close()
        self._wake_r.close()
        self._wake_w.close()

    def _open(self):
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind((self.host, self.port))
        listener.listen(16)
        listener.setblocking(False)
        self.port = listener.getsockname()[1]
        self._listener = listener

    def close_listener(self):
        """No server: the port refuses connections until open_listener()."""
        self._run_on_loop("close")

    def open_listener(self):
        self._run_on_loop("open")

    def _run_on_loop(self, command):
        done = threading.Event()
        with self._lock:
            self._commands.append((command, done))
        self._wake()
        if not done.wait(5):
            raise RuntimeError("the SSTP server did not " + command)

    def _wake(self):
        try:
            self._wake_w.send(b"x")
        except OSError:
            pass

    # ---- what was received ----
    def requests(self):
        """Complete requests, in the order their connections were accepted."""
        with self._lock:
            return [c.request for c in self.connections if c.request is not None]

    def wait_requests(self, count, timeout=10.0):
        deadline = time.monotonic() + timeout
        with self._lock:
            while True:
                done = [c.request for c in self.connections if c.request is not None]
                if len(done) >= count:
                    return done
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TimeoutError("%d SSTP request(s) expected within %.0f s, got %d: %r"
                                       % (count, timeout, len(done), done))
                self._lock.wait(left)

    def wait_closed_by_client(self, conn, timeout=5.0):
        deadline = time.monotonic() + timeout
        with self._lock:
            while not conn.closed_by_client:
                left = deadline - time.monotonic()
                if left <= 0:
                    return False
                self._lock.wait(left)
            return True

    def connection_count(self):
        with self._lock:
            return len(self.connections)

    # ---- the loop ----
    def _loop(self):
        listening = None
        while self._running:
            if self._listener is not listening:
                if listening is not None:
                    try:
                        self._selector.unregister(listening)
                    except (KeyError, ValueError):
                        pass
                if self._listener is not None:
                    self._selector.register(self._listener, selectors.EVENT_READ, "listen")
                listening = self._listener
            for key, _ in self._selector.select(self._next_wait()):
                if key.data == "wake":
                    self._wake_r.recv(64)
                    self._commands_now()
                elif key.data == "listen":
                    self._accept()
                else:
                    self._read(key.data)
            self._expire()

    def _commands_now(self):
        with self._lock:
            commands, self._commands = self._commands, []
        for command, done in commands:
            if command == "close" and self._listener is not None:
                try:
                    self._selector.unregister(self._listener)
                except (KeyError, ValueError):
                    pass
                self._listener.close()
                self._listener = None
            elif command == "open" and self._listener is None:
                self._open()
            done.set()

    def _accept(self):
        if self._listener is None:
            return
        try:
            sock, _ = self._listener.accept()
        except (BlockingIOError, OSError):
            return
        sock.setblocking(False)
        conn = Connection(sock, self.mode)
        with self._lock:
            self.connections.append(conn)
            self._lock.notify_all()
        self._selector.register(sock, selectors.EVENT_READ, conn)

    def _read(self, conn):
        try:
            chunk = conn.sock.recv(65536)
        except (BlockingIOError, InterruptedError):
            return
        except OSError:
            chunk = b""
        with self._lock:
            if not chunk:
                conn.closed_by_client = True
                self._finish(conn)
            else:
                conn.data += chunk
                if conn.completed is None and conn.request is not None:
                    conn.completed = time.monotonic()
                if conn.replied is None and conn.request is not None:
                    self._reply(conn)
            self._lock.notify_all()

    def _reply(self, conn):
        mode = conn.mode = self.mode
        if mode == SILENT:
            conn.replied = b""
            return
        if mode == PIECES:
            script = script_of(conn.request) or ""
            pieces = [b"SSTP/1.2 200 OK\r\n", b"Charset: UTF-8\r\n",
                      b"Script: " + script.encode("utf-8") + b"\r\n", b"\r\n"]
            now = time.monotonic()
            conn.pending = [(now + i * PIECE_INTERVAL, p) for i, p in enumerate(pieces)]
            conn.replied = b""
            conn.replied_at = now
            self._write_due(conn, now)
            return
        if mode == STATUS_ONLY:
            reply = b"SSTP/1.2 200 OK\r\n"
        elif mode == KEEP_OPEN:
            reply = KEEP_OPEN_REPLY
        elif mode == UTF8:
            script = script_of(conn.request) or ""
            reply = (b"SSTP/1.4 200 OK\r\nCharset: UTF-8\r\nScript: " + script.encode("utf-8") +
                     b"\r\n\r\n")
        elif mode == NUL:
            reply = NORMAL_REPLY + b"\x00"
        else:
            reply = NORMAL_REPLY
        conn.replied = reply
        try:
            conn.sock.sendall(reply)
        except OSError:
            pass
        conn.replied_at = time.monotonic()

    def _write_due(self, conn, now):
        while conn.pending and conn.pending[0][0] <= now and conn.closed is None:
            _, piece = conn.pending.pop(0)
            try:
                conn.sock.sendall(piece)
                conn.replied += piece
            except OSError:
                conn.write_failed = True
                conn.pending = []
            conn.replied_at = time.monotonic()

    def _next_wait(self):
        with self._lock:
            dues = [c.pending[0][0] for c in self.connections if c.pending]
        if not dues:
            return 0.2
        return min(0.2, max(0.0, min(dues) - time.monotonic()))

    def _expire(self):
        # A server that answered ends its side after a while; the client is expected to have
        # closed long before.
        now = time.monotonic()
        with self._lock:
            for conn in self.connections:
                if conn.pending:
                    self._write_due(conn, now)
                    self._lock.notify_all()
                if (conn.closed is None and conn.replied and not conn.pending
                        and conn.mode not in (KEEP_OPEN, SILENT, STATUS_ONLY)
                        and now - conn.replied_at > self.linger):
                    self._finish(conn)

    def _finish(self, conn):
        if conn.closed is not None:
            return
        if conn.pending:
            # Closed by the client before the whole reply was written: the host's write fails.
            conn.write_failed = True
            conn.pending = []
        try:
            self._selector.unregister(conn.sock)
        except (KeyError, ValueError):
            pass
        conn.sock.close()
        conn.closed = time.monotonic()


def port_is_free(port, host="127.0.0.1"):
    probe = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    try:
        probe.bind((host, port))
        return True
    except OSError:
        return False
    finally:
        probe.close()

#!/usr/bin/python3
"""An SSTP server that misbehaves in one way on its first connection and answers every later
one properly. Prints its port, then runs until stdin closes.

    sstp_fault_server.py MODE

MODE: reset-request, reset-reply, silent, keep-open, nul, utf8, invalid, big, dribble, ok.
"""
import socket
import struct
import sys
import threading
import time

OK = b"SSTP/1.4 200 OK\r\n\r\n"
REPLIES = {
    "ok": OK,
    "keep-open": b"SSTP/1.2 200 OK\r\n\r\n",
    "nul": b"SSTP/1.2 200 OK\r\n\r\n\x00",
    "utf8": "SSTP/1.4 200 OK\r\nCharset: UTF-8\r\nScript: \\h\\s0おはよう\\e\r\n\r\n".encode("utf-8"),
    "invalid": b"SSTP/1.4 200 \x80\xa0\xfd\xfe\xff OK\r\n\r\n\x82",
    "big": b"SSTP/1.4 200 OK\r\nX-Data: " + b"a" * (10 * 1024 * 1024) + b"\r\n\r\n",
    "dribble": OK,
}


def reset(conn):
    # SO_LINGER with a zero time: close() sends RST instead of FIN.
    conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    conn.close()


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(65536)
        if not chunk:
            return None
        data += chunk
    return data


def wait_for_close(conn):
    try:
        while conn.recv(65536):
            pass
    except OSError:
        pass
    conn.close()


def serve(conn, mode):
    try:
        if mode == "reset-request":
            conn.recv(10)  # the request's first bytes; the rest stays unread
            reset(conn)
            return
        if read_request(conn) is None:
            conn.close()
            return
        if mode == "reset-reply":
            conn.sendall(OK[:10])
            time.sleep(0.05)
            reset(conn)
        elif mode == "silent":
            wait_for_close(conn)
        elif mode == "keep-open":
            conn.sendall(REPLIES[mode])
            wait_for_close(conn)
        elif mode == "dribble":
            for byte in REPLIES[mode]:
                conn.send(bytes([byte]))
                time.sleep(0.02)
            wait_for_close(conn)
        else:
            conn.sendall(REPLIES[mode])
            conn.close()
    except OSError:
        # The program closed its end first: that is its right after the first reply data.
        conn.close()


def main():
    mode = sys.argv[1]
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(16)
    print(server.getsockname()[1], flush=True)

    def accept():
        first = True
        while True:
            conn, _ = server.accept()
            threading.Thread(target=serve, args=(conn, mode if first else "ok"), daemon=True).start()
            first = False

    threading.Thread(target=accept, daemon=True).start()
    sys.stdin.read()


if __name__ == "__main__":
    main()

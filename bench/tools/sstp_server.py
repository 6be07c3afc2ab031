#!/usr/bin/python3
"""A test SSTP server on 127.0.0.1 that records when each request arrives.

One line per connection in the log: accept_ns first_byte_ns complete_ns bytes state
(CLOCK_MONOTONIC nanoseconds; complete is when the closing empty line arrived, state is
"ok", or "partial" when the client closed before it). The raw requests go to a second file.
Each complete request is answered "SSTP/1.4 200 OK" and the connection is closed.
"""
import argparse
import os
import selectors
import socket
import time

REPLY = b"SSTP/1.4 200 OK\r\nCharset: Shift_JIS\r\n\r\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port-file", required=True)
    ap.add_argument("--log", required=True)
    ap.add_argument("--raw", required=True)
    args = ap.parse_args()

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    listener.setblocking(False)
    log = open(args.log, "a", buffering=1)
    raw = open(args.raw, "ab", buffering=0)
    tmp = args.port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write("%d\n" % listener.getsockname()[1])
    os.rename(tmp, args.port_file)

    sel = selectors.DefaultSelector()
    sel.register(listener, selectors.EVENT_READ, None)
    clients = {}

    def finish(conn, state):
        c = clients.pop(conn)
        complete = c["complete"] or time.monotonic_ns()
        log.write("%d %d %d %d %s\n" % (c["accept"], c["first"] or complete, complete,
                                         len(c["data"]), state))
        raw.write(b"=== %d\r\n" % c["accept"] + bytes(c["data"]))
        sel.unregister(conn)
        conn.close()

    while True:
        for key, _ in sel.select():
            if key.data is None:
                try:
                    conn, _ = listener.accept()
                except BlockingIOError:
                    continue
                conn.setblocking(False)
                clients[conn] = {"accept": time.monotonic_ns(), "first": 0, "complete": 0,
                                 "data": bytearray()}
                sel.register(conn, selectors.EVENT_READ, "client")
                continue
            conn = key.fileobj
            c = clients[conn]
            try:
                chunk = conn.recv(65536)
            except (BlockingIOError, InterruptedError):
                continue
            except OSError:
                chunk = b""
            now = time.monotonic_ns()
            if not chunk:
                finish(conn, "partial")
                continue
            if not c["first"]:
                c["first"] = now
            c["data"] += chunk
            if b"\r\n\r\n" in c["data"]:
                c["complete"] = now
                try:
                    conn.sendall(REPLY)
                except OSError:
                    pass
                finish(conn, "ok")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""A system bus that goes through the D-Bus handshake up to one step and then says nothing
more (or misbehaves there). Prints its address, then runs until stdin closes.

    fake_bus_server.py MODE unix|tcp

MODE:
  silent        takes the connection, answers nothing
  after-auth    answers the first AUTH line (REJECTED, offering ANONYMOUS), then nothing
  after-ok      accepts the authentication (OK), then nothing: BEGIN and Hello unanswered
  hello-error   answers Hello with an error message
  endless-line  answers AUTH with a line that never ends
"""
import os
import socket
import sys
import tempfile
import threading

GUID = b"0123456789abcdef0123456789abcdef"


def lines(conn):
    data = b""
    while True:
        chunk = conn.recv(65536)
        if not chunk:
            return
        data += chunk
        while b"\r\n" in data:
            line, data = data.split(b"\r\n", 1)
            yield line.lstrip(b"\0")
            if line.lstrip(b"\0") == b"BEGIN":
                # What follows is the binary Hello call.
                yield data
                data = b""


def error_reply():
    # An ERROR message (type 3) with no body: the fixed header is all a client needs.
    fields = b"\x05\x01u\x00" + (1).to_bytes(4, "little")  # REPLY_SERIAL = 1
    header = b"l\x03\x01\x01" + (0).to_bytes(4, "little") + (1).to_bytes(4, "little")
    header += len(fields).to_bytes(4, "little") + fields
    return header + b"\0" * (-len(header) % 8)


def serve(conn, mode):
    held = []
    try:
        if mode == "silent":
            while conn.recv(65536):
                pass
            return
        for line in lines(conn):
            if line.startswith(b"AUTH"):
                if mode == "after-auth":
                    conn.sendall(b"REJECTED ANONYMOUS\r\n")
                    held.append(conn)
                    while conn.recv(65536):
                        pass
                    return
                if mode == "endless-line":
                    conn.sendall(b"DATA ")
                    while True:
                        conn.sendall(b"a" * 65536)
                conn.sendall(b"OK " + GUID + b"\r\n")
            elif line.startswith(b"BEGIN"):
                continue
            elif mode == "hello-error" and line:
                conn.sendall(error_reply())
            # after-ok: Hello read and dropped.
    except OSError:
        pass
    finally:
        conn.close()


def main():
    mode, transport = sys.argv[1], sys.argv[2]
    if transport == "unix":
        folder = tempfile.mkdtemp(prefix="fake-bus-")
        path = os.path.join(folder, "system_bus_socket")
        server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        server.bind(path)
        address = "unix:path=" + path
    else:
        server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        server.bind(("127.0.0.1", 0))
        address = "tcp:host=127.0.0.1,port=%d" % server.getsockname()[1]
    server.listen(64)

    def accept():
        while True:
            conn, _ = server.accept()
            threading.Thread(target=serve, args=(conn, mode), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    print(address, flush=True)
    sys.stdin.read()
    if transport == "unix":
        os.unlink(path)
        os.rmdir(folder)


if __name__ == "__main__":
    main()

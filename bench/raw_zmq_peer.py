#!/usr/bin/python3
"""The peer of the agent's run round trip: a raw pyzmq REQ/REP server doing the same steps as the
stand-in agent on the command channel. It answers the check, and for a run takes the package
(name and bytes), writes it into a fresh folder and starts a process before answering that it
started: inside bubblewrap, as the agent does, waiting until the sandbox stands (without bwrap,
a plain process). Usage: raw_zmq_peer.py PORT_FILE WORK_DIR; writes "CMD EVENT" into PORT_FILE."""

import os
import shutil
import struct
import sys
import tempfile

import zmq

MAGIC = struct.pack("<I", 0x55667788)
BWRAP = shutil.which("bwrap")


def start_process(folder, path):
    if not BWRAP:
        os.posix_spawn("/bin/true", ["true", path], {})
        return
    args = [BWRAP, "--unshare-all", "--unshare-user", "--uid", "65534", "--gid", "65534",
            "--die-with-parent", "--new-session", "--as-pid-1", "--cap-drop", "ALL",
            "--clearenv", "--ro-bind", "/usr", "/usr"]
    for link in ("/lib", "/lib64", "/bin"):
        if os.path.islink(link):
            args += ["--symlink", os.readlink(link), link]
    info, told = os.pipe()
    os.set_inheritable(told, True)
    args += ["--proc", "/proc", "--dev", "/dev", "--size", str(128 << 20), "--tmpfs", folder,
             "--info-fd", str(told), "--", "/usr/bin/true", path]
    os.posix_spawn(BWRAP, args, {})
    os.close(told)
    said = b""
    while b"}" not in said:
        chunk = os.read(info, 1024)
        if not chunk:
            break
        said += chunk
    os.close(info)


def reply(value):
    payload = MAGIC + struct.pack("<I", 4) + struct.pack("<i", value)
    return b"\0\0\0\0" + struct.pack(">I", len(payload)) + payload


def fields(message):
    at, out = 5, []
    while at + 4 <= len(message):
        (length,) = struct.unpack_from("<I", message, at)
        out.append(message[at + 4:at + 4 + length])
        at += 4 + length
    return out


def main():
    port_file, work = sys.argv[1], sys.argv[2]
    context = zmq.Context(1)
    commands = context.socket(zmq.REP)
    commands.bind("tcp://127.0.0.1:*")
    events = context.socket(zmq.DEALER)  # where the client's event socket connects; idle
    events.bind("tcp://127.0.0.1:*")
    ports = [s.getsockopt_string(zmq.LAST_ENDPOINT).rsplit(":", 1)[1] for s in (commands, events)]
    with open(port_file + ".tmp", "w") as out:
        out.write(" ".join(ports) + "\n")
    os.rename(port_file + ".tmp", port_file)
    while True:
        message = commands.recv(copy=False).bytes
        if not message:
            break
        command = message[0]
        if command == 0:
            commands.send(reply(1))
        elif command == 2:
            name, archive = fields(message)[:2]
            folder = tempfile.mkdtemp(dir=work)
            path = os.path.join(folder, os.path.basename(name.decode()))
            with open(path, "wb") as out:
                out.write(archive)
            start_process(folder, path)
            commands.send(reply(1))
        else:
            commands.send(reply(0))
        try:
            while os.waitpid(-1, os.WNOHANG)[0] > 0:
                pass
        except ChildProcessError:
            pass


if __name__ == "__main__":
    main()

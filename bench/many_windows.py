"""Many-windows benchmark: a local server on 127.0.0.1 sends private messages from many
senders, so that the client opens one query window for each, then keeps a steady stream of
messages to those windows going while it asks PING now and then, and at the end the client
is closed with every window open.

It reports:
  - the time until the client has opened every query window (a PING sent after the last
    message is answered; the frame arranges the windows after that, and the time until a
    PING sent after that is answered is given too), and the longest time
    between the answers to the PINGs sent among those messages (one after every 20): how long
    the client goes without answering its server while it opens windows,
  - the longest and the median PING answer time under the steady stream,
  - the time the client takes to exit with those windows open.

Usage: python3 bench/many_windows.py [--windows N] [--seconds S] [--rate LINES_PER_SECOND]
Paths come from the environment as for the end-to-end tests (VARN_EXE, VARNCTL_EXE); run it
on a display, after scripts/build.
"""
import argparse
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.path.insert(0, HERE)
from flood import FloodServer  # noqa: E402


def ping_time(server, token, timeout):
    start = time.time()
    server.ping_pong(token, timeout)
    return time.time() - start


def run(windows, seconds, rate, name="bench_many_windows", timeout=120, ping_every=20):
    """Runs the measurement against a fresh program; returns a dictionary of figures."""
    import varn_e2e
    server = FloodServer()
    v = varn_e2e.Varn(name)
    result = {}
    try:
        v.start(["-s", "127.0.0.1:%d" % server.port])
        server.accept()
        # One message from each sender: a query window each, with a PING after every
        # `ping_every` of them, all sent at once; each PING's answer is timed from then.
        lines = []
        for i in range(windows):
            lines.append(":peer%03d!user@10.1.%d.%d PRIVMSG %s :hello from peer %d"
                         % (i, i // 250, i % 250, server.nick, i))
            if (i + 1) % ping_every == 0 and i + 1 < windows:
                lines.append("PING :opening%d" % (i + 1))
        lines.append("PING :opened")
        start = time.time()
        server.conn.sendall(("\r\n".join(lines) + "\r\n").encode())
        answers = []
        for line in lines:
            if line.startswith("PING :"):
                token = line[6:]
                server.wait_for(lambda l, t=token: l.upper().startswith("PONG") and t in l, timeout)
                answers.append(time.time() - start)
        result["open"] = answers[-1]
        gaps = [b - a for a, b in zip([0.0] + answers, answers)]
        result["open_gap"] = max(gaps)
        print("%d query windows opened in %.2f s; the PINGs among them (one every %d "
              "messages) answered %.2f s apart at most"
              % (windows, result["open"], ping_every, result["open_gap"]), flush=True)
        # The frame arranges the new windows once the lines are read: the stream begins
        # when that is done.
        server.ping_pong("arranged", timeout)
        result["arranged"] = time.time() - start
        print("arranged (a PING after the opening answered) %.2f s after the first message"
              % result["arranged"], flush=True)
        # A steady stream to those windows, with a PING every half second.
        pings = []
        sent = 0
        end = time.time() + seconds
        next_ping = time.time() + 0.5
        while time.time() < end:
            batch = max(1, int(rate / 20))
            chunk = [":peer%03d!user@10.1.%d.%d PRIVMSG %s :line %d of the stream"
                     % (n % windows, (n % windows) // 250, (n % windows) % 250, server.nick, n)
                     for n in range(sent, sent + batch)]
            server.conn.sendall(("\r\n".join(chunk) + "\r\n").encode())
            sent += batch
            if time.time() >= next_ping:
                pings.append(ping_time(server, "stream%d" % len(pings), timeout))
                next_ping = time.time() + 0.5
            time.sleep(0.05)
        result["ping_max"] = max(pings) if pings else 0.0
        result["ping_median"] = statistics.median(pings) if pings else 0.0
        result["pings"] = len(pings)
        result["lines"] = sent
        print("steady stream of %d lines over %.0f s: PING answered in %.3f s at most, %.3f s "
              "median (%d PINGs)" % (sent, seconds, result["ping_max"], result["ping_median"],
                                     len(pings)), flush=True)
        # Close with every window open.
        start = time.time()
        v.ctl("close")
        v.wait_exit(timeout)
        result["exit"] = time.time() - start
        print("exit with %d windows open: %.2f s" % (windows, result["exit"]), flush=True)
        return result
    finally:
        server.close()
        v.kill()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--windows", type=int, default=200)
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--rate", type=float, default=200.0, help="stream lines per second")
    args = parser.parse_args()
    import varn_e2e
    os.makedirs(varn_e2e.OUT, exist_ok=True)
    varn_e2e.isolate()
    try:
        run(args.windows, args.seconds, args.rate)
    finally:
        varn_e2e.release()
    return 0


if __name__ == "__main__":
    sys.exit(main())

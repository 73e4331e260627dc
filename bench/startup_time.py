#!/usr/bin/env python3
"""Start-up time of the program: from the start of the process to the note
"开软件启动方式:" that the program logs right after its window is shown
("Aft Show" in the start-up trace), on the simulated card, offscreen.

Runs the program five times with the interface font registered and five
times without it, each from a fresh copy of the assembled program directory,
and prints the median, minimum and maximum of each series.

    python3 bench/startup_time.py [build/Orbisk] [--runs 5]
    taskset -c 0,1 python3 bench/startup_time.py     # as on a 2-core machine
"""
import argparse
import datetime
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

LIBRARIES = ["libVelmora.so", "libCordane.so", "libHalvric.so", "libTessivar.so",
             "libSundrel.so", "libPortalis.so", "libCalvero.so"]
FONT = os.path.join("Font", "TTF", "wqy-zenhei.ttc")
LOG_FOLDER = "日志文件"
NOTE = "[调试信息]  开软件启动方式:"
TIMEOUT_S = 30
SHIPPED_INI = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "programdir", "ini")


def program_dir(built, with_font):
    """A program directory of its own: a copy of the program, links to the
    built libraries, the shipped settings (as a clean clone has them) and the
    debug note switched on."""
    root = tempfile.mkdtemp(prefix="orbisk-startup-")
    for folder in ["ini", "MarkTools", "Language", os.path.join("Font", "TTF"), "Res", LOG_FOLDER]:
        os.makedirs(os.path.join(root, folder), exist_ok=True)
    shutil.copy2(os.path.join(built, "Orbisk"), root)
    for library in LIBRARIES:
        os.symlink(os.path.join(built, library), os.path.join(root, library))
    for name in os.listdir(SHIPPED_INI):
        shutil.copy2(os.path.join(SHIPPED_INI, name), os.path.join(root, "ini", name))
    with open(os.path.join(root, "ini", "uisetting.ini"), "w", encoding="utf-8") as f:
        f.write("[LOG]\nDebug=1\n")
    if with_font:
        font = os.path.realpath(os.path.join(built, FONT))
        if not os.path.exists(font):
            sys.exit("no interface font in %s: install fonts-wqy-zenhei and build again" % built)
        os.symlink(font, os.path.join(root, FONT))
    return root


def note_time(root):
    """Seconds since the epoch of the start-up note, or None before it is written."""
    log = os.path.join(root, LOG_FOLDER, datetime.date.today().strftime("%Y-%m-%d") + ".log")
    try:
        with open(log, encoding="utf-8") as f:
            for line in f:
                if NOTE in line:
                    stamp = line[:23]
                    return datetime.datetime.strptime(stamp, "%Y-%m-%d %H:%M:%S.%f").timestamp()
    except FileNotFoundError:
        pass
    return None


def one_start(built, with_font):
    root = program_dir(built, with_font)
    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    try:
        started = time.time()
        process = subprocess.Popen([os.path.join(root, "Orbisk")], cwd=root, env=environment,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shown = None
        while shown is None and time.time() - started < TIMEOUT_S:
            if process.poll() is not None:
                sys.exit("the program ended at once (another instance running?)")
            time.sleep(0.005)
            shown = note_time(root)
        process.send_signal(signal.SIGTERM)
        process.wait(timeout=TIMEOUT_S)
        if shown is None:
            sys.exit("no start-up note within %d s" % TIMEOUT_S)
        return shown - started
    finally:
        shutil.rmtree(root, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("built", nargs="?", default="build/Orbisk", help="assembled program directory")
    parser.add_argument("--runs", type=int, default=5)
    arguments = parser.parse_args()
    built = os.path.abspath(arguments.built)
    print("start-up to the window shown, %d runs each, %d processors" % (arguments.runs, len(os.sched_getaffinity(0))))
    for with_font in (True, False):
        times = [one_start(built, with_font) for _ in range(arguments.runs)]
        print("%-13s median %.3f s  min %.3f s  max %.3f s   (%s)" % (
            "with font" if with_font else "without font", statistics.median(times), min(times),
            max(times), " ".join("%.3f" % t for t in times)))


if __name__ == "__main__":
    main()

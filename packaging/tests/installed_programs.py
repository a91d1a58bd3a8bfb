#!/usr/bin/python3
"""Starts each installed program by its launcher on the PATH, on the display
of this session (Xvfb + openbox), and checks its window by screenshot: the
window appears from the program folder, its Chinese captions are drawn with
the font the forms name (宋体 → AR PL UMing), the toolbar starts a viewer from
its own folder without passing its font settings on, and a picture opens
through the desktop entry's command.  Exit status 1 on any failure."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import caption_font  # noqa: E402

PROGRAM_DIR = "/usr/lib/chalkwise"
APPLICATIONS = "/usr/share/applications"
EXPECTED_FONT = "AR PL UMing"
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


def wait_until(fn, deadline_s=15.0):
    end = time.monotonic() + deadline_s
    while True:
        value = fn()
        if value or time.monotonic() > end:
            return value
        time.sleep(0.05)


def run(*cmd):
    return subprocess.run(cmd, capture_output=True, text=True).stdout


def windows_of(pid):
    out = run("xdotool", "search", "--onlyvisible", "--pid", str(pid))
    return [w for w in out.split()]


def geometry(window):
    info = run("xwininfo", "-id", window)
    values = {}
    for line in info.splitlines():
        key, _, value = line.strip().partition(":")
        values[key] = value.strip()
    try:
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))
    except (KeyError, ValueError):
        return None


def pids_of(exe):
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if os.readlink(f"/proc/{entry}/exe") == exe:
                    found.append(int(entry))
            except OSError:
                pass
    return found


def environment_of(pid):
    with open(f"/proc/{pid}/environ", "rb") as f:
        return [e.decode(errors="replace") for e in f.read().split(b"\0") if e]


def wm_class(window):
    """The class part of a window's WM_CLASS."""
    out = run("xprop", "-id", window, "WM_CLASS")
    parts = out.split("=", 1)[1].split(",") if "=" in out else []
    return parts[-1].strip().strip('"') if parts else None


def startup_wm_class(program):
    with open(f"{APPLICATIONS}/org.chalkwise.{program}.desktop", encoding="utf-8") as f:
        for line in f:
            if line.startswith("StartupWMClass="):
                return line.strip().split("=", 1)[1]
    return None


def check_wm_class(window, program, how):
    want, got = startup_wm_class(program), wm_class(window)
    check(want is not None and got == want,
          f"{program} started {how}: its window's class {got!r} is the desktop entry's StartupWMClass {want!r}")


def screenshot(path):
    subprocess.run(["import", "-window", "root", path], check=True)
    return Image.open(path).convert("RGB")


def check_caption(shot, box, text, px, what):
    crop = shot.crop(box)
    background = max(crop.getcolors(crop.width * crop.height))[1]  # the commonest colour
    scores = caption_font.scores(crop, background, text, px)
    best = max(scores, key=scores.get) if scores else None
    shown = ", ".join(f"{k} {v:.2f}" for k, v in sorted(scores.items()))
    # Qt and PIL hint glyphs a little differently: the expected face must be
    # the closest by a clear margin, not a perfect match.
    ok = best == EXPECTED_FONT and scores[best] > 0.8 and all(
        scores[best] - v > 0.15 for k, v in scores.items() if k != best)
    return check(ok, f"{what}: “{text}” drawn in {EXPECTED_FONT} ({shown})")


def stop(proc_or_pid):
    pid = proc_or_pid if isinstance(proc_or_pid, int) else proc_or_pid.pid
    try:
        os.kill(pid, 15)
    except ProcessLookupError:
        return
    if not isinstance(proc_or_pid, int):
        try:
            proc_or_pid.wait(10)
        except subprocess.TimeoutExpired:
            proc_or_pid.kill()
            proc_or_pid.wait()
    else:
        wait_until(lambda: not os.path.exists(f"/proc/{pid}") or
                   open(f"/proc/{pid}/stat").read().split()[2] == "Z", 10)


def main():
    work = tempfile.mkdtemp(prefix="chalkwise-installed-")
    env = dict(os.environ)
    # As a user starts them: what the programs set for Qt in themselves is
    # not in their environment, and must not reach what they start.
    for name in ("FONTCONFIG_FILE", "QT_QPA_PLATFORM", "QT_ENABLE_HIGHDPI_SCALING"):
        env.pop(name, None)
    env["HOME"] = os.path.join(work, "home")
    env["XDG_CONFIG_HOME"] = os.path.join(work, "home", ".config")
    os.makedirs(env["XDG_CONFIG_HOME"])
    for name in ("tutorbar", "pagewell", "lumenpane", "rostertool"):
        check(shutil.which(name, path=env["PATH"]) == f"/usr/bin/{name}", f"launcher {name} on the PATH")

    # ---- Tutorbar, by its launcher
    bar = subprocess.Popen(["tutorbar"], env=env, cwd=work)
    check(wait_until(lambda: os.path.exists(f"/proc/{bar.pid}") and
                     os.readlink(f"/proc/{bar.pid}/exe") == f"{PROGRAM_DIR}/Tutorbar", 5),
          "tutorbar runs the program of the program folder")
    wins = wait_until(lambda: windows_of(bar.pid))
    if check(bool(wins), "the toolbar's window appears"):
        win = wins[0]
        check_wm_class(win, "Tutorbar", "by its launcher")
        # Touch the strip at the top edge: the docked toolbar comes down.
        subprocess.run(["xdotool", "mousemove", "683", "1"])
        g = wait_until(lambda: (lambda g: g if g and g[1] == 0 else None)(geometry(win)))
        if check(g is not None and g[2:] == (830, 104), f"toolbar shown at the top edge, 830 x 104 ({g})"):
            shot = screenshot(os.path.join(work, "tutorbar.png"))
            for i, text in enumerate(["文档查阅", "图像浏览", "屏幕标注", "随机点名", "时间提醒", "帮助信息", "退出程序"]):
                left = g[0] + (270 + 630 + 1700 * i) // 15
                top = g[1] + (480 + 375) // 15
                check_caption(shot, (left, top, left + 60, top + 16), text, 12, f"toolbar caption {i}")
            # 图像浏览 starts the picture viewer from the toolbar's own folder.
            subprocess.run(["xdotool", "mousemove", str(g[0] + (270 + 180 + 1700 + 180) // 15),
                            str((480 + 285 + 180) // 15), "click", "1"])
            viewer = wait_until(lambda: pids_of(f"{PROGRAM_DIR}/Lumenpane"))
            if check(bool(viewer), "图像浏览 starts Lumenpane from the program folder"):
                names = [e.split("=", 1)[0] for e in environment_of(viewer[0])]
                for name in ("FONTCONFIG_FILE", "QT_QPA_PLATFORM", "QT_ENABLE_HIGHDPI_SCALING"):
                    check(name not in names, f"a program the toolbar starts gets no {name}")
                started = wait_until(lambda: windows_of(viewer[0]))
                if started:
                    check_wm_class(started[0], "Lumenpane", "by the toolbar")
                stop(viewer[0])
    stop(bar)

    # ---- Lumenpane, opening a picture through its desktop entry
    picture = os.path.join(work, "图片 一.jpg")
    img = Image.new("RGB", (800, 500), (30, 140, 60))
    img.paste((240, 200, 20), (300, 150, 500, 350))
    img.save(picture, quality=95)
    subprocess.run(["gio", "launch", f"{APPLICATIONS}/org.chalkwise.Lumenpane.desktop", picture], env=env)
    viewer = wait_until(lambda: pids_of(f"{PROGRAM_DIR}/Lumenpane"))
    if check(bool(viewer), "the desktop entry's command starts Lumenpane"):
        with open(f"/proc/{viewer[0]}/cmdline", "rb") as f:
            args = f.read().split(b"\0")
        check(args[1:2] == [picture.encode()], f"the picture is its command line ({args[1:]})")
        wins = wait_until(lambda: windows_of(viewer[0]))
        if wins:
            check_wm_class(wins[0], "Lumenpane", "through its desktop entry")
        g = wait_until(lambda: (lambda g: g if g and g[3] > 300 else None)(geometry(wins[0])) if wins else None)
        if check(g is not None, f"the picture viewer's window appears fitted ({g})"):
            time.sleep(0.3)
            shot = screenshot(os.path.join(work, "lumenpane.png"))
            cx, cy = g[0] + g[2] // 2, g[1] + (g[3] - 28) // 2
            r, gg, b = shot.getpixel((cx, cy))
            check(r > 200 and gg > 170 and b < 80, f"the picture shows in the window ({(r, gg, b)})")
            bar_top = g[1] + g[3] - 28
            check_caption(shot, (g[0] + 9, bar_top + 6, g[0] + 39, bar_top + 22), "打开", 12, "viewer button")
        stop(viewer[0])

    # ---- Pagewell, by its launcher
    doc = subprocess.Popen(["pagewell"], env=env, cwd=work)
    check(wait_until(lambda: os.path.exists(f"/proc/{doc.pid}") and
                     os.readlink(f"/proc/{doc.pid}/exe") == f"{PROGRAM_DIR}/Pagewell", 5),
          "pagewell runs the program of the program folder")
    wins = wait_until(lambda: windows_of(doc.pid))
    if check(bool(wins), "the document viewer's window appears"):
        check_wm_class(wins[0], "Pagewell", "by its launcher")
        g = wait_until(lambda: geometry(wins[0]))
        time.sleep(0.3)
        shot = screenshot(os.path.join(work, "pagewell.png"))
        # The hint label reaches under the buttons and the window's edge:
        # only its line of text.
        left, top = g[0] + 120 // 15, g[1] + 5310 // 15
        check_caption(shot, (left - 3, top, left + 13 * 14 + 6, top + 18), "请在窗口中滚动鼠标前后翻页", 14,
                      "document viewer hint")
    stop(doc)

    # ---- rostertool, by its launcher
    out = subprocess.run(["rostertool", "show", os.path.join(work, "无此文件.xlsx")], env=env,
                         capture_output=True, text=True)
    check(out.returncode == 2 and out.stderr.strip() != "", f"rostertool reports a missing roster ({out.stderr.strip()})")
    out = subprocess.run(["rostertool", "--help"], env=env, capture_output=True, text=True)
    check(out.returncode == 0 and out.stdout.startswith("用法：") and out.stderr == "",
          "rostertool --help prints its usage on standard output")
    out = subprocess.run(["rostertool", "--version"], env=env, capture_output=True, text=True)
    check(out.returncode == 0 and out.stdout.startswith("rostertool "), f"rostertool --version ({out.stdout.strip()})")

    if failures:
        print(f"screenshots kept in {work}")
    else:
        shutil.rmtree(work)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

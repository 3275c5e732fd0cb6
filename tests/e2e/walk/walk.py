"""Lumora's window walked as a person would: every click goes through the accessibility bus.

Run by wizard-walk, which provides the X server, the accessibility bus, the reference server and
the program folder. Exits non-zero with a reason when the window does not behave.
"""
import os
import subprocess
import sys
import time

import pyatspi
from dogtail import rawinput, tree
from dogtail.config import config
from dogtail.predicate import GenericPredicate

config.searchCutoffCount = 40      # ~20 s of searching before a control counts as missing
config.searchBackoffDuration = 0.5
config.actionDelay = 0.3
config.logDebugToStdOut = False
config.logDebugToFile = False

TITLE = "Brindle Camera Lumora"
APP = os.environ["LUMORA_WALK_APP"]
PHOTOS = os.environ["LUMORA_WALK_PHOTOS"]
SHOTS = os.environ.get("LUMORA_WALK_SHOTS", "")
started = []


def fail(text):
    print("walk: " + text, file=sys.stderr)
    if SHOTS:
        shot("failure")  # what the screen showed when the walk gave up
    for p in started:
        p.kill()
    for i in range(len(started)):
        said = os.path.join(APP, "out-%d.txt" % i)
        if os.path.exists(said):
            with open(said) as f:
                print("walk: what Lumora start %d said:\n%s" % (i, f.read()), file=sys.stderr)
    sys.exit(1)


def start(*args):
    out = open(os.path.join(APP, "out-%d.txt" % len(started)), "w")
    p = subprocess.Popen([os.path.join(APP, "Lumora"), *args], stdout=out, stderr=subprocess.STDOUT)
    started.append(p)
    return p


def shot(name):
    if SHOTS:
        time.sleep(0.8)  # let the last repaint reach the screen
        path = os.path.join(SHOTS, name + ".png")
        subprocess.run(["import", "-window", "root", path], check=True)
        # The bare X server's black background around the windows is cut away.
        subprocess.run(["convert", path, "-trim", "+repage", path], check=True)


def application():
    for _ in range(80):
        for app in tree.root.applications():
            if app.name in ("Lumora", TITLE):
                return app
        time.sleep(0.25)
    fail("no Lumora on the accessibility bus")


def window(app, title):
    """The top-level window with that title (the sheet changes its title with its page)."""
    for _ in range(80):
        for frame in app.children:
            if frame.name == title and frame.showing:
                return frame
        time.sleep(0.25)
    fail("no window titled %r; windows: %r" % (title, [(c.name, c.roleName) for c in app.children]))


def message(app, text):
    """The message box whose text contains text."""
    for _ in range(80):
        for node in app.findChildren(GenericPredicate(roleName="label"), recursive=True, showingOnly=True):
            if text in (node.name or "") or text in (node.text or ""):
                box = node
                while box.parent is not None and box.roleName not in ("dialog", "alert", "frame"):
                    box = box.parent
                return box
        time.sleep(0.25)
    fail("no message %r" % text)


def press(container, name):
    try:
        button = container.child(name=name, roleName="push button")
    except tree.SearchError:
        fail("no button %r" % name)
    button.click()
    return button


def ended(p, seconds=20):
    try:
        return p.wait(seconds)
    except subprocess.TimeoutExpired:
        fail("Lumora did not end")


def quit_from(app, frame):
    press(frame, "Cancel")
    box = message(app, "Are you sure you want to quit the wizard?")
    press(box, "Yes")


def order_start():
    p = start("/nu", PHOTOS)
    app = application()
    welcome = window(app, TITLE + " - Welcome!")
    shot("welcome")
    press(welcome, "Next")
    step1 = window(app, TITLE + " - Step 1")
    # A copy of the first product: the count field of row 1, then Next is offered.
    count = step1.child(roleName="text", name="Copies of 4x6 Glossy")
    count.click()
    rawinput.keyCombo("<Control>a")
    rawinput.typeText("2")
    rawinput.keyCombo("Tab")
    nxt = step1.child(name="Next", roleName="push button")
    for _ in range(20):
        if nxt.sensitive:
            break
        time.sleep(0.25)
    else:
        fail("Next is not offered after a count of 2")
    shot("step1")
    press(step1, "Edit photo")
    editors = []
    for _ in range(40):
        editors = [f for f in app.children if "Right click photo to zoom in/out" in (f.name or "")]
        if editors:
            break
        time.sleep(0.25)
    if not editors:
        fail("the photo editor did not open")
    press(editors[0], "Black and white")
    shot("editor")
    press(editors[0], "Save and close")
    quit_from(app, step1)
    if ended(p) != 0:
        fail("Lumora ended with a failure status")


def resubmit(answer):
    session = os.path.join(APP, "qbw_session.sss")
    p = start("/nu")
    app = application()
    box = message(app, "Your last print order was not submitted succesfully.  Resubmit now?")
    shot("resubmit-question")
    press(box, answer)
    if answer == "No":
        frame = window(app, TITLE + " - Welcome!")
        if os.path.exists(session):
            fail("No kept the saved order")
    else:
        frame = window(app, TITLE + " - Step 4")
        back = frame.child(name="Back", roleName="push button")
        if back.sensitive:
            fail("Back is offered on the review page of a resubmission")
        shot("step4")
    quit_from(app, frame)
    ended(p)


def active(frame):
    return frame.getState().contains(pyatspi.STATE_ACTIVE)


def second_start():
    first = start("/nu")
    app = application()
    welcome = window(app, TITLE + " - Welcome!")
    # Another program takes the keyboard focus away from Lumora.
    other = subprocess.Popen(["xmessage", "-geometry", "+0+0", "another program"])
    started.append(other)
    subprocess.run(["xdotool", "search", "--sync", "--name", "^xmessage$", "windowfocus", "--sync"],
                   check=True, stdout=subprocess.DEVNULL)
    for _ in range(40):
        if not active(welcome):
            break
        time.sleep(0.25)
    else:
        fail("Lumora kept the focus while another program had it")
    second = start("/nu")
    if ended(second) != 0:
        fail("the second start did not end normally")
    with open(os.path.join(APP, "out-2.txt")) as f:
        said = f.read()
    if "another instance is running" not in said:
        fail("the second start did not find the first: %r" % said)
    for _ in range(40):
        if active(welcome):
            break
        time.sleep(0.25)
    else:
        fail("the first window did not come to the front")
    if len([f for f in app.children if f.showing and f.name.startswith(TITLE)]) != 1:
        fail("a second Lumora window appeared")
    shot("second-start")
    other.kill()
    quit_from(app, welcome)
    ended(first)


scenarios = {
    "order-start": order_start,
    "resubmit-no": lambda: resubmit("No"),
    "resubmit-yes": lambda: resubmit("Yes"),
    "second-start": second_start,
}
scenarios[sys.argv[1]]()
print("walk: %s passed" % sys.argv[1])

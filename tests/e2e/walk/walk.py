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
# The reference server's data folder (its events.log lists every charge and order) and how to start
# it again (the resubmission walk restarts it without its faults).
DATA = os.environ.get("LUMORA_WALK_DATA", "")
RESTART = os.environ.get("LUMORA_WALK_RESTART", "")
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


def field(frame, name, role="text"):
    try:
        return frame.child(name=name, roleName=role)
    except tree.SearchError:
        names = [n.name for n in frame.findChildren(GenericPredicate(roleName=role), recursive=True)]
        fail("no %s named %r; there are %r" % (role, name, names))


def type_into(frame, name, text, role="text"):
    """Clicks the field named name and types text over what it holds, as a person would."""
    node = field(frame, name, role)
    node.click()
    rawinput.keyCombo("<Control>a")
    rawinput.typeText(text)
    return node


def labelled(frame, label, index=0):
    """The control a label names, as a screen reader finds it (a combo box is read out by its
    entry, so its label is how a person finds it)."""
    labels = [n for n in frame.findChildren(GenericPredicate(roleName="label"), recursive=True, showingOnly=True)
              if (n.name or "").strip() == label]
    if len(labels) <= index or labels[index].labelee is None:
        fail("no control labelled %r" % label)
    return labels[index].labelee


def choose(frame, label, key, index=0):
    """Gives the combo box that label names the focus and picks an entry by typing its first letters."""
    node = labelled(frame, label, index)
    node.click()  # opens its list
    time.sleep(0.4)
    rawinput.typeText(key)
    rawinput.keyCombo("Return")
    time.sleep(0.2)
    return node


def next_page(app, frame, title):
    press(frame, "Next")
    return window(app, TITLE + title)


def events(kind):
    """The reference server's events of one kind, each as its words."""
    try:
        with open(os.path.join(DATA, "events.log")) as f:
            return [line.split()[1:] for line in f if line.split()[:1] == [kind]]
    except FileNotFoundError:
        return []


def label_text(frame, description):
    """The text of the label that shows a value, found by what it shows (its description)."""
    for node in frame.findChildren(GenericPredicate(roleName="label"), recursive=True, showingOnly=True):
        if node.description == description:
            return (node.name or "").strip()
    fail("no label showing the %s" % description)


def photos_and_prints(app, every_photo=False):
    welcome = window(app, TITLE + " - Welcome!")
    step1 = next_page(app, welcome, " - Step 1")
    type_into(step1, "Copies of 4x6 Glossy", "2", role="spin button")
    rawinput.keyCombo("Tab")
    if every_photo:
        # Every sample photo, the small night scene among them, which is too small for a sharp print.
        press(step1, "Apply To All: 4x6 Glossy")
    nxt = step1.child(name="Next", roleName="push button")
    for _ in range(20):
        if nxt.sensitive:
            return step1
        time.sleep(0.25)
    fail("Next is not offered after a count of 2")


def extras(app, step1, screenshot):
    """Step 2: special instructions, a CD and a share of every photo with a friend."""
    step2 = next_page(app, step1, " - Step 2")
    type_into(step2, "Special instructions", "Please print on lustre paper if you have it.")
    type_into(step2, "Number of CDs", "1", role="spin button")
    choose(step2, "Share:", "A")
    type_into(step2, "Album Name", "Summer by the sea")
    type_into(step2, "Your Email", "ann@example.com")
    field(step2, "Share with Others", "check box").click()
    type_into(step2, "Your Name", "Ann Lee")
    type_into(step2, "Subject", "Our summer photos")
    type_into(step2, "Share To (Emails)", "bob@example.com")
    if screenshot:
        shot("step2")
    return step2


def customer(app, step2, screenshot):
    """Step 3: who orders, shipped to the billing address, paid by card."""
    step3 = next_page(app, step2, " - Step 3")
    for name, text in [("Email", "ann@example.com"), ("Billing first name", "Ann"),
                       ("Billing last name", "Lee"), ("Billing address", "1 Harbor Street"),
                       ("Billing city", "Salem"), ("Billing zip or postal code", "97301"),
                       ("Billing phone", "555-0100")]:
        type_into(step3, name, text)
    choose(step3, "* State/Region/Prov:", "OR")
    use_billing = field(step3, "Use Billing Address", "check box")
    if not use_billing.checked:
        use_billing.click()
    type_into(step3, "Credit card number", "4111111111111111")
    # The expiry: the month's combo, then the year's beside it, the last year offered.
    choose(step3, "* Exp:", "12")
    rawinput.keyCombo("Tab")
    rawinput.keyCombo("End")
    try:
        code = step3.child(name="Credit card security code", roleName="text")
        if code.showing:
            type_into(step3, "Credit card security code", "123")
    except tree.SearchError:
        pass
    if screenshot:
        shot("step3")
    return step3


def placed(app, step4, seconds=120):
    """Next on the review places the order; the Done page follows."""
    press(step4, "Next")
    for _ in range(seconds * 4):
        for frame in app.children:
            if frame.name == TITLE + " - Done" and frame.showing:
                return frame
        time.sleep(0.25)
    fail("the Done page did not follow the placement")


def check_one_charge(number):
    charges = events("GATEWAY")
    if len(charges) != 1:
        fail("the card was charged %d times: %r" % (len(charges), charges))
    orders = [e for e in events("ORDER") if e[0] == number]
    if not orders:
        fail("the server has no order %s: %r" % (number, events("ORDER")))


def save_receipt(app, done):
    pdf = os.path.join(SHOTS or APP, "receipt.pdf")
    if os.path.exists(pdf):
        os.remove(pdf)
    press(done, "Save as PDF")
    dialog = None
    for _ in range(80):
        dialogs = [f for f in app.children if f.showing and f.roleName in ("dialog", "file chooser")]
        if dialogs:
            dialog = dialogs[0]
            break
        time.sleep(0.25)
    if dialog is None:
        fail("no dialog to save the receipt")
    time.sleep(0.5)
    rawinput.keyCombo("<Control>a")
    rawinput.typeText(pdf)
    rawinput.keyCombo("Return")
    for _ in range(40):
        if os.path.exists(pdf) and os.path.getsize(pdf) > 0:
            break
        time.sleep(0.25)
    else:
        fail("the receipt was not saved as %s" % pdf)
    text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True).stdout
    for expected in ("Lumora Order Summary", "Thank you for your order!", "Order Confirmation Number:"):
        if expected not in text:
            fail("the saved receipt lacks %r:\n%s" % (expected, text))
    if SHOTS:
        subprocess.run(["pdftoppm", "-png", "-r", "60", "-singlefile", pdf, os.path.join(SHOTS, "receipt")],
                       check=True)
    return text


def order_whole():
    p = start("/nu", PHOTOS)
    app = application()
    step1 = photos_and_prints(app, every_photo=True)
    step2 = extras(app, step1, True)
    step3 = customer(app, step2, True)
    step4 = next_page(app, step3, " - Step 4")
    try:
        step4.child(name="Prints that may not look sharp")
    except tree.SearchError:
        fail("the review does not list the print that may not look sharp")
    shot("step4")
    done = placed(app, step4)
    number = label_text(done, "Order Confirmation Number")
    if not number.isdigit():
        fail("the Done page shows no confirmation number: %r" % number)
    check_one_charge(number)
    if not events("CopyToAB"):
        fail("the photos were not copied to the member's album")
    if not any("bob@example.com" in e for e in events("SendAlbumMail")):
        fail("the album was not mailed to bob@example.com: %r" % events("SendAlbumMail"))
    shot("done")
    save_receipt(app, done)
    print("walk: confirmation number %s" % number)
    press(done, "Close")
    if ended(p) != 0:
        fail("Lumora ended with a failure status")


def order_resubmit():
    """The upload fails (the server refuses every image), the customer cancels the retry box; the next
    start resubmits the saved order without charging again."""
    p = start("/nu", PHOTOS)
    app = application()
    step1 = photos_and_prints(app)
    step2 = next_page(app, step1, " - Step 2")
    step3 = customer(app, step2, False)
    step4 = next_page(app, step3, " - Step 4")
    press(step4, "Next")
    box = message(app, "There was a Problem Submitting your Order")
    shot("retry-box")
    press(box, "Cancel")
    done = window(app, TITLE + " - Done")
    if "Error submitting order!" not in label_text(done, "Order Confirmation Number"):
        fail("the Done page does not say the order failed")
    try:
        done.child(name="Resubmit", roleName="push button")
    except tree.SearchError:
        fail("the Done page offers no Resubmit")
    shot("done-failed")
    press(done, "Close")
    ended(p)
    if len(events("GATEWAY")) != 1:
        fail("the failed order was not charged once: %r" % events("GATEWAY"))
    # The lab's server is back without its faults.
    subprocess.run(["bash", "-c", RESTART], check=True)
    p = start("/nu")
    app = application()
    box = message(app, "Your last print order was not submitted succesfully.  Resubmit now?")
    press(box, "Yes")
    step4 = window(app, TITLE + " - Step 4")
    if step4.child(name="Back", roleName="push button").sensitive:
        fail("Back is offered on the review page of a resubmission")
    done = placed(app, step4)
    number = label_text(done, "Order Confirmation Number")
    if not number.isdigit():
        fail("the resubmitted order has no confirmation number: %r" % number)
    check_one_charge(number)
    shot("done-resubmitted")
    print("walk: resubmitted as order %s with one charge" % number)
    press(done, "Close")
    ended(p)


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
    count = field(step1, "Copies of 4x6 Glossy", "spin button")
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
    "order-whole": order_whole,
    "order-resubmit": order_resubmit,
}
scenarios[sys.argv[1]]()
print("walk: %s passed" % sys.argv[1])

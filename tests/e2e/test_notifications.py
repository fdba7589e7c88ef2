"""The page's Notification interface becomes desktop notifications."""

import base64
import json
import os
import struct
import subprocess
import time
import unittest
import urllib.parse
import zlib

from harness import FIXTURES, Keyboard, NotificationRecorder, NotifyingShellTestCase, SessionBus


def fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as handle:
        return handle.read()


class Notifications(NotifyingShellTestCase, unittest.TestCase):
    def test_the_page_interface_and_what_reaches_the_desktop(self):
        self.server.pages["index.html"] = fixture("notifications.html")
        shell = self.start_shell()
        seen = self.report(timeout=60)

        self.assertEqual(seen["permissionAtStart"], "granted")
        self.assertEqual(seen["permissionAfterLoad"], "granted")
        self.assertEqual(seen["requested"], "granted")
        self.assertEqual(seen["permissionAfterRequest"], "granted")
        self.assertEqual(seen["assign"], "Readonly property")
        self.assertTrue(seen["permissionEnumerable"])
        self.assertFalse(seen["permissionConfigurable"])
        self.assertEqual(seen["madeKeys"], [])
        self.assertFalse(seen["optionsWritten"])
        self.assertFalse(seen["optionsFrozen"])
        self.assertEqual(seen["reused"], "sent")
        self.assertEqual(seen["withoutNewReturns"], "undefined")
        self.assertEqual(seen["rejectedReturned"], [True, True, True])
        self.assertEqual(seen["silentNull"][0], "error")
        self.assertTrue(seen["silentNull"][1].startswith(
            "invalid args `options` for command `notify`: invalid type: null, expected a boolean"), seen["silentNull"])
        self.assertTrue(seen["numberTitle"][1].startswith(
            "invalid args `options` for command `notify`: invalid type: integer `42`"), seen["numberTitle"])
        self.assertEqual(seen["bytes"], ["error", "invalid args `options` for command `notify`: command notify "
                                         "expected a value for key options but the IPC call used a bytes payload"])
        self.assertEqual(seen["missing"], ["error", "invalid args `options` for command `notify`: command notify "
                                           "missing required key options"])
        self.assertEqual(seen["cancel"], ["error", "Command cancel not found"])
        self.assertEqual(seen["granted"], ["ok", True])
        self.assertEqual(seen["notify"][0], "ok")
        self.assertIsInstance(seen["notify"][1], int)

        received = self.recorder.wait_for(9)
        time.sleep(1)  # nothing else may arrive: the rejected ones never reach the desktop
        received = self.recorder.received()
        by_summary = {note["summary"]: note for note in received}
        self.assertEqual(sorted(by_summary), sorted(["Lead assigned", "Title only", "KOLE-CRM", "Called without new",
                                                     "Instant message", "Line\nbreak", "Direct", "Reused first",
                                                     "Reused second"]))
        self.assertEqual(len(received), 9)
        lead = by_summary["Lead assigned"]
        self.assertEqual(lead["app_name"], "KOLE-CRM")
        # This server announces no body markup: the body goes as the page wrote it.
        self.assertEqual(lead["body"], "ACME <b>&</b> Co")
        self.assertEqual(lead["hints"]["desktop-entry"], "co.lumeqra.crm")
        self.assertIs(lead["hints"].get("suppress-sound"), True)
        self.assertEqual(by_summary["Title only"]["body"], "")
        self.assertNotIn("suppress-sound", by_summary["Called without new"]["hints"])
        self.assertNotIn("sound-name", by_summary["Called without new"]["hints"])
        self.assertIn("sound-name", by_summary["Instant message"]["hints"])
        self.assertEqual(by_summary["Line\nbreak"]["body"], "first\nsecond")
        self.assertEqual(self.close_and_wait(shell), 0)

    def test_a_burst_of_a_thousand_all_arrive(self):
        self.server.pages["index.html"] = fixture("notification_burst.html")
        shell = self.start_shell()
        self.assertEqual(self.report(timeout=120)["ids"], 1000)
        received = self.recorder.wait_for(1000, timeout=120)
        self.assertEqual(len(received), 1000)
        self.assertEqual(len({note["summary"] for note in received}), 1000)
        self.assertEqual(self.close_and_wait(shell), 0)

    def test_without_a_notification_server_the_page_still_gets_an_answer_at_once(self):
        self.recorder.close()
        self.server.pages["index.html"] = fixture("notification_no_server.html")
        shell = self.start_shell()
        seen = self.report(timeout=60)
        self.assertEqual(seen["answer"][0], "ok")
        self.assertIsInstance(seen["answer"][1], int)
        self.assertEqual(seen["version"], ["ok", "1.0.0"])
        self.assertEqual(self.close_and_wait(shell), 0)


    def test_notifications_accepted_before_the_window_closes_are_sent(self):
        self.server.pages["index.html"] = fixture("notification_then_close.html")
        shell = self.start_shell()
        self.assertEqual(self.report(timeout=120)["ids"], 300)
        self.assertEqual(self.close_and_wait(shell), 0)
        self.assertEqual(len(self.recorder.wait_for(300, timeout=10)), 300)

    def test_a_session_bus_that_comes_late_is_used_by_the_next_notification(self):
        address = "unix:path=" + os.path.join(self.home, "late-bus")
        self.server.pages["index.html"] = fixture("notification_late_bus.html")
        shell = self.start_shell(extra_env={"DBUS_SESSION_BUS_ADDRESS": address})
        self.assertEqual(self.report()["first"][0], "ok")
        late_bus = SessionBus(address)
        recorder = NotificationRecorder(late_bus, self.home)
        try:
            self.server.pages["bus-ready"] = b"yes"
            self.assertEqual(self.report()["second"][0], "ok")
            received = recorder.wait_for(1)
            self.assertEqual([note["summary"] for note in received], ["After the bus"])
            self.assertEqual(self.close_and_wait(shell), 0)
        finally:
            recorder.close()
            late_bus.close()


def png(width, height):
    """A plain RGB PNG of the given size."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + bytes((x * 3 + c) % 256 for x in range(width) for c in range(3)) for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def profile_hash(data_folder):
    """The hash that names a profile's running copy and its icon files (FNV-1a, 64 bits)."""
    value = 0xcbf29ce484222325
    for byte in data_folder.encode():
        value = ((value ^ byte) * 0x100000001b3) % (1 << 64)
    return "%016x" % value


def png_size(path):
    with open(path, "rb") as handle:
        head = handle.read(24)
    assert head.startswith(b"\x89PNG\r\n\x1a\n"), head
    return struct.unpack(">II", head[16:24])


class NotificationEvents(NotifyingShellTestCase, unittest.TestCase):
    """A notification's events on the page, with the test in the notification server's place."""

    def start_case(self, case):
        self.server.pages["index.html"] = b"<script>const CASE = '%s';</script>" % case.encode() + \
            fixture("notification_events.html")
        return self.start_shell()

    def expect(self, name, event_type):
        self.assertEqual(self.report(timeout=60), {"name": name, "type": event_type})

    def test_a_shown_notification_offers_its_body_as_the_default_action(self):
        shell = self.start_case("show")
        self.expect("shown", "show")
        [note] = self.recorder.received()
        self.assertEqual(note["actions"], ["default", ""])
        self.assertEqual(note["replaces_id"], 0)
        self.assertEqual(self.close_and_wait(shell), 0)

    def test_the_same_tag_replaces_the_first_notification_in_place(self):
        shell = self.start_case("tag")
        seen = [self.report(timeout=60) for _ in range(3)]
        self.assertCountEqual(seen, [{"name": "first", "type": "show"}, {"name": "first", "type": "close"},
                                     {"name": "second", "type": "show"}])
        first, second = self.recorder.received()
        self.assertEqual(first["replaces_id"], 0)
        self.assertEqual(second["replaces_id"], first["id"])
        self.recorder.dismiss(first["id"])
        self.expect("second", "close")  # the first one hears nothing more
        self.assertEqual(self.close_and_wait(shell), 0)

    def test_close_withdraws_the_notification_and_reports_close_once(self):
        shell = self.start_case("close")
        # close() runs in the show listener: the two reports travel on separate requests
        # and may arrive in either order.
        seen = [self.report(timeout=60) for _ in range(2)]
        self.assertCountEqual(seen, [{"name": "closing", "type": "show"}, {"name": "closing", "type": "close"}])
        [note] = self.recorder.received()
        deadline = time.monotonic() + 10
        while not self.recorder.closed_ids() and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(self.recorder.closed_ids(), [note["id"]])
        with self.assertRaises(AssertionError):
            self.report(timeout=2)  # the server's own NotificationClosed adds nothing
        self.assertEqual(self.close_and_wait(shell), 0)

    def click_with_focus_elsewhere(self, case, name):
        shell = self.start_case(case)
        self.expect(name, "show")
        window = self.x11.wait_for_window("KOLE-CRM")[0]
        other = self.x11.create_window("Another program")
        keyboard = Keyboard(self.display)
        try:
            keyboard.focus(other)
            self.assertFalse(self.x11.has_focus_within(window))
            [note] = self.recorder.received()
            self.recorder.click(note["id"])
            self.expect(name, "click")
            deadline = time.monotonic() + 5
            while not self.x11.has_focus_within(window) and time.monotonic() < deadline:
                time.sleep(0.05)
            focused = self.x11.has_focus_within(window)
        finally:
            keyboard.close()
            self.x11.destroy_window(other)
        self.assertEqual(self.close_and_wait(shell), 0)
        return focused

    def test_a_click_reaches_the_page_and_brings_the_window_forward_with_the_focus(self):
        self.assertTrue(self.click_with_focus_elsewhere("click", "clicked"))

    def test_a_click_whose_listener_prevents_the_default_leaves_the_focus_alone(self):
        self.assertFalse(self.click_with_focus_elsewhere("prevent", "kept"))

    def test_a_click_listener_that_prevents_the_default_and_calls_focus_brings_the_window_forward(self):
        self.assertTrue(self.click_with_focus_elsewhere("preventThenFocus", "focused"))

    def test_focus_called_after_the_click_has_been_handled_leaves_the_focus_alone(self):
        self.assertFalse(self.click_with_focus_elsewhere("focusAfterClick", "late"))

    def test_a_replaced_notification_closes_before_the_new_one_shows_and_renotify_pops_up_anew(self):
        for case, renotify in (("replaced", False), ("renotified", True)):
            with self.subTest(case):
                shell = self.start_case(case)
                self.expect("order", "first show, first close, second show")
                first, second = self.recorder.received()[-2:]
                if renotify:
                    # A new popup: the old one is closed and the new one is no replacement.
                    self.assertEqual(second["replaces_id"], 0)
                    self.assertNotEqual(second["id"], first["id"])
                    self.assertIn(first["id"], self.recorder.closed_ids())
                else:
                    self.assertEqual(second["replaces_id"], first["id"])
                    self.assertNotIn(first["id"], self.recorder.closed_ids())
                self.assertEqual(self.close_and_wait(shell), 0)

    def test_a_notification_that_requires_interaction_never_expires(self):
        shell = self.start_case("stays")
        seen = [self.report(timeout=60) for _ in range(2)]
        self.assertCountEqual(seen, [{"name": "staying", "type": "show"}, {"name": "passing", "type": "show"}])
        by_summary = {note["summary"]: note for note in self.recorder.received()}
        self.assertEqual(by_summary["Incoming call"]["expire_timeout"], 0)
        self.assertEqual(by_summary["Passing"]["expire_timeout"], -1)
        self.assertEqual(self.close_and_wait(shell), 0)

    def test_a_dismissed_notification_reports_close(self):
        shell = self.start_case("dismiss")
        self.expect("dismissed", "show")
        [note] = self.recorder.received()
        self.recorder.dismiss(note["id"])
        self.expect("dismissed", "close")
        self.assertEqual(self.close_and_wait(shell), 0)

    def test_clicks_and_closes_count_only_from_the_server_that_answered(self):
        # Another connection on the bus sends the server's signals for the notification's
        # id straight to the shell's connection: they are not the server's, and count
        # for nothing. The server's own click still does.
        shell = self.start_case("click")
        self.expect("clicked", "show")
        [note] = self.recorder.received()
        for signal, arguments in (("ActivationToken", [str(note["id"]), "forged-token"]),
                                  ("ActionInvoked", [str(note["id"]), "default"]),
                                  ("NotificationClosed", [str(note["id"]), "2"])):
            subprocess.run(["gdbus", "emit", "--session", "--dest", note["sender"],
                            "--object-path", "/org/freedesktop/Notifications",
                            "--signal", "org.freedesktop.Notifications." + signal] + arguments,
                           env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.bus.address), check=True)
        with self.assertRaises(AssertionError):
            self.report(timeout=3)
        self.recorder.click(note["id"])
        self.expect("clicked", "click")
        self.assertEqual(self.close_and_wait(shell), 0)

    def icons_folder(self, home=None):
        return os.path.join(home or self.home, "cache", "co.lumeqra.crm", "notification-icons")

    def serve_icons(self):
        self.server.pages["icon.png"] = png(600, 300)
        self.server.pages["big.png"] = png(16, 16) + b"\0" * (1024 * 1024)
        self.server.pages["text.png"] = b"<html>not an image</html>"

    def icon_files(self, notes, names=("iconic", "kept")):
        """The files the notifications of `names` show, by name."""
        files = {}
        for name in names:
            uri = notes[name]["hints"]["image-path"]
            self.assertTrue(uri.startswith("file:///"), uri)
            files[name] = urllib.parse.unquote(uri[len("file://"):])
        return files

    ICON_NAMES = ["iconic", "kept", "too big", "missing", "not an image"]

    def shown_icons(self, other_sender=None):
        """Waits for the icons case's notifications (not those of `other_sender`), by summary."""
        seen = [self.report(timeout=60) for _ in self.ICON_NAMES]
        self.assertCountEqual(seen, [{"name": name, "type": "show"} for name in self.ICON_NAMES])
        return {note["summary"]: note for note in self.recorder.received() if note["sender"] != other_sender}

    def test_an_icon_the_page_may_fetch_is_shown_from_a_file_that_goes_with_the_notification(self):
        icons = self.icons_folder()
        os.makedirs(icons)
        ours = profile_hash(os.path.join(self.home, "data", "co.lumeqra.crm"))
        # A crashed run of this profile left one file; the rest is not the shell's.
        with open(os.path.join(icons, ours + "-3.png"), "wb") as stale:
            stale.write(b"left by a run that crashed")
        others = ["0123456789abcdef-3.png", "3.png", ours + "-3.png.part"]
        for name in others:
            with open(os.path.join(icons, name), "wb") as other:
                other.write(b"another profile's, or no file of the shell's")
        self.serve_icons()
        shell = self.start_case("icons")
        by_summary = self.shown_icons()
        self.assertEqual(sorted(by_summary), sorted(self.ICON_NAMES))
        self.assertFalse(os.path.exists(os.path.join(icons, ours + "-3.png")), "files of an earlier run go at start")
        self.assertEqual(os.stat(icons).st_mode & 0o777, 0o700, "the folder is the user's alone")
        files = self.icon_files(by_summary)
        for name, path in files.items():
            self.assertEqual(os.path.dirname(path), icons)
            self.assertTrue(os.path.basename(path).startswith(ours + "-"), path)
            self.assertEqual(os.stat(path).st_mode & 0o777, 0o600, path)
            self.assertEqual(png_size(path), (256, 128))
        for name in ("too big", "missing", "not an image"):
            self.assertNotIn("image-path", by_summary[name]["hints"], name)
        self.assertEqual(sorted(os.listdir(icons)), sorted(others + [os.path.basename(f) for f in files.values()]))

        self.recorder.dismiss(by_summary["iconic"]["id"])
        self.expect("iconic", "close")
        self.assertFalse(os.path.exists(files["iconic"]), "the file goes with its notification")
        self.assertTrue(os.path.exists(files["kept"]))
        self.assertEqual(self.close_and_wait(shell), 0)
        self.assertEqual(sorted(os.listdir(icons)), sorted(others), "and the rest at exit")

    def test_an_icon_folder_that_is_a_link_or_another_users_is_never_used(self):
        # A link in the folder's place is neither emptied nor written through: the
        # notifications show without icons, and what the link points to stays as it was.
        elsewhere = os.path.join(self.home, "elsewhere")
        os.makedirs(elsewhere)
        ours = profile_hash(os.path.join(self.home, "data", "co.lumeqra.crm"))
        kept = {name: b"not the shell's" for name in (ours + "-3.png", "precious.txt")}
        for name, data in kept.items():
            with open(os.path.join(elsewhere, name), "wb") as handle:
                handle.write(data)
        os.makedirs(os.path.dirname(self.icons_folder()))
        os.symlink(elsewhere, self.icons_folder())
        self.serve_icons()
        shell = self.start_case("icons")
        by_summary = self.shown_icons()
        for name in self.ICON_NAMES:
            self.assertNotIn("image-path", by_summary[name]["hints"], name)
        self.assertEqual(self.close_and_wait(shell), 0)
        found = {}
        for name in os.listdir(elsewhere):
            with open(os.path.join(elsewhere, name), "rb") as handle:
                found[name] = handle.read()
        self.assertEqual(found, kept)
        self.assertIn("notifications show no icons", shell.stderr())

    def test_an_icon_folder_swapped_for_a_link_after_start_gets_nothing_written_through_it(self):
        # After start, the folder is moved away and a link to another folder put in its
        # place, where links under the next file names lead to a file of the user's. The
        # next icon is written nowhere but in the folder that was opened, and since its
        # path now leads elsewhere, the notification shows without one.
        self.serve_icons()
        shell = self.start_case("iconAfterSwap")
        self.expect("before", "show")
        before = self.icon_files({note["summary"]: note for note in self.recorder.received()}, ["before"])["before"]
        icons = self.icons_folder()
        moved = icons + "-moved"
        os.rename(icons, moved)
        elsewhere = os.path.join(self.home, "elsewhere")
        os.makedirs(elsewhere)
        victim = os.path.join(self.home, "victim.txt")
        with open(victim, "wb") as handle:
            handle.write(b"the user's own")
        owner, number = os.path.basename(before)[:-len(".png")].rsplit("-", 1)
        planted = ["%s-%d.png" % (owner, int(number) + step) for step in range(1, 11)]
        for name in planted:
            os.symlink(victim, os.path.join(elsewhere, name))
        os.symlink(elsewhere, icons)

        self.server.pages["folder-swapped"] = b"yes"
        self.expect("after", "show")
        with open(victim, "rb") as handle:
            self.assertEqual(handle.read(), b"the user's own")
        after = [note for note in self.recorder.received() if note["summary"] == "after"]
        self.assertEqual(len(after), 1)
        self.assertNotIn("image-path", after[0]["hints"])
        self.assertEqual(sorted(os.listdir(elsewhere)), sorted(planted))
        self.assertTrue(all(os.path.islink(os.path.join(elsewhere, name)) for name in planted))
        self.assertEqual(os.listdir(moved), [os.path.basename(before)], "nothing of the refused icon is left")
        self.assertEqual(self.close_and_wait(shell), 0)
        self.assertEqual(os.listdir(moved), [], "the held folder is emptied at exit")

    def test_two_copies_with_one_cache_folder_keep_to_their_own_icons(self):
        # Two profiles (data folders) that share one cache folder, both running: the
        # second one's start and exit leave the first one's icon files alone.
        self.serve_icons()
        first = self.start_case("icons")
        first_notes = self.shown_icons()
        first_files = self.icon_files(first_notes)
        self.assertTrue(all(os.path.exists(path) for path in first_files.values()))
        [first_sender] = {note["sender"] for note in first_notes.values()}

        first_windows = {found[0] for found in self.x11.visible_windows("KOLE-CRM")}
        second_home = os.path.join(self.home, "second")
        os.makedirs(second_home)
        second = self.start_shell(home=second_home, extra_env={
            "XDG_CACHE_HOME": os.path.join(self.home, "cache")})
        second_notes = self.shown_icons(other_sender=first_sender)
        second_files = self.icon_files(second_notes)
        self.assertTrue(set(first_files.values()).isdisjoint(second_files.values()))
        self.assertTrue(all(os.path.exists(path) for path in first_files.values()), "the second start kept them")
        [second_window] = {found[0] for found in self.x11.visible_windows("KOLE-CRM")} - first_windows
        self.x11.request_close(second_window)
        self.assertEqual(second.wait(timeout=30), 0)
        self.assertFalse(any(os.path.exists(path) for path in second_files.values()))
        self.assertTrue(all(os.path.exists(path) for path in first_files.values()), "the second exit kept them")
        self.assertEqual(self.close_and_wait(first), 0)
        self.assertEqual(os.listdir(self.icons_folder()), [])

    def test_the_shell_takes_only_a_small_png_for_an_icon(self):
        """What the page's script never sends: images it did not draw. Only a PNG whose header gives at most
        256x256 becomes a file; a larger one is refused before it is decoded, and so is any other format."""
        gif = (b"GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00"
               b",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;")
        svg = b'<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><rect width="16" height="16"/></svg>'
        icons = {"small png": png(64, 32), "the limit": png(256, 256), "wide png": png(600, 300),
                 "tall png": png(1, 257), "gif": gif, "svg": svg}
        self.server.pages["undrawn-icons.json"] = json.dumps(
            {name: base64.b64encode(data).decode() for name, data in icons.items()}).encode()
        shell = self.start_case("undrawnIcons")
        seen = [self.report(timeout=60) for _ in icons]
        self.assertEqual(seen, [{"name": name, "type": "ok"} for name in icons])
        by_summary = {note["summary"]: note for note in self.recorder.wait_for(len(icons))}
        for name, size in (("small png", (64, 32)), ("the limit", (256, 256))):
            uri = by_summary[name]["hints"]["image-path"]
            self.assertEqual(png_size(urllib.parse.unquote(uri[len("file://"):])), size, name)
        for name in ("wide png", "tall png", "gif", "svg"):
            self.assertNotIn("image-path", by_summary[name]["hints"], name)
        self.assertEqual(self.close_and_wait(shell), 0)

    def test_the_body_is_markup_only_for_a_server_that_reads_it_asked_once_per_server(self):
        self.recorder.close()
        plain = NotificationRecorder(self.bus, self.home, ["body", "actions"])
        try:
            shell = self.start_case("bodies")
            seen = [self.report(timeout=60) for _ in range(2)]
            self.assertCountEqual(seen, [{"name": "One", "type": "show"}, {"name": "Two", "type": "show"}])
            self.assertEqual([note["body"] for note in plain.received()], ["ACME <b>&</b> Co"] * 2)
            self.assertEqual(plain.capability_requests(), 1)
        finally:
            plain.close()
        # A new owner of the name is asked again.
        self.recorder = NotificationRecorder(self.bus, self.home, ["body", "body-markup", "actions"])
        self.server.pages["server-swapped"] = b"yes"
        self.expect("Three", "show")
        self.assertEqual([note["body"] for note in self.recorder.received()], ["ACME &lt;b&gt;&amp;&lt;/b&gt; Co"])
        self.assertEqual(self.recorder.capability_requests(), 1)
        self.assertEqual(self.close_and_wait(shell), 0)

    def test_a_server_whose_capabilities_cannot_be_had_gets_the_body_escaped(self):
        # Only a server that has said it reads no markup gets the page's text as it is:
        # one that answers with an error, or not at all (the shell waits 5 s), gets it
        # escaped.
        self.recorder.close()
        for answer in ("error", "never"):
            with self.subTest(answer=answer):
                self.recorder = NotificationRecorder(self.bus, self.home, capabilities_answer=answer)
                shell = self.start_case("bodies")
                try:
                    seen = [self.report(timeout=60) for _ in range(2)]
                    self.assertCountEqual(seen, [{"name": "One", "type": "show"}, {"name": "Two", "type": "show"}])
                    self.assertEqual([note["body"] for note in self.recorder.received()],
                                     ["ACME &lt;b&gt;&amp;&lt;/b&gt; Co"] * 2)
                    self.assertEqual(self.close_and_wait(shell), 0)
                finally:
                    shell.kill()
                    self.recorder.close()

    def test_without_a_notification_server_the_page_gets_error(self):
        self.recorder.close()
        shell = self.start_case("noServer")
        self.expect("failing", "error")
        self.assertEqual(self.close_and_wait(shell), 0)


if __name__ == "__main__":
    unittest.main()

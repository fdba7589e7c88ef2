"""The page bridge: invoke over both transports, the access-control list, channels."""

import os
import unittest

from harness import FIXTURES, FixtureServer, ShellTestCase


def fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as handle:
        return handle.read()


class Bridge(ShellTestCase, unittest.TestCase):
    def run_page(self, name, headers=(), timeout=60):
        self.server.pages["index.html"] = fixture(name)
        self.server.headers["index.html"] = list(headers)
        shell = self.start_shell()
        result = self.report(timeout=timeout)
        return shell, result

    def test_invoke_answers_and_refusals(self):
        shell, seen = self.run_page("bridge_basics.html")
        calls = seen["calls"]
        expected = {
            "plugin:app|version": ["ok", "1.0.0"],
            "plugin:app|name": ["ok", "KOLE-CRM"],
            "plugin:app|identifier": ["ok", "co.lumeqra.crm"],
            "plugin:app|orvel_version": ["ok", "1.0.0"],
            "plugin:app|bundle_type": ["ok", "msi"],
            "plugin:app|supports_multiple_windows": ["ok", True],
            "plugin:app|register_listener": ["error", "Command register_listener not found"],
            "plugin:window|set_title": ["error", "Command plugin:window|set_title not allowed by ACL"],
            "plugin:image|new": ["error", "Command plugin:image|new not allowed by ACL"],
            "plugin:window|title|x": ["error", "Command plugin:window|title|x not allowed by ACL"],
            "plugin:tray|new": ["error", "Command new not found"],
            "no_such_command": ["error", "Command no_such_command not found"],
            "plugin:nosuchset|x": ["error", "Command plugin:nosuchset|x not allowed by ACL"],
        }
        self.assertEqual(calls, expected)
        self.assertEqual(seen["empty"]["body"], "{}")
        self.assertEqual(seen["empty"]["contentType"], "application/json")
        self.assertEqual(seen["empty"]["url"], "ipc://localhost/plugin%3Aapp%7Cversion")
        self.assertEqual(seen["bytes"]["contentType"], "application/octet-stream")
        self.assertIs(seen["presence"], True)
        self.assertEqual(seen["metadata"], {"currentWindow": {"label": "main"}, "currentWebview": {"label": "main"}})
        self.assertEqual(seen["pattern"], {"pattern": "brownfield"})
        self.assertTrue(seen["patternFrozen"])
        self.assertFalse(seen["invokeWritable"])
        self.assertFalse(seen["invokeConfigurable"])
        self.assertTrue(seen["callbacksIsMap"])
        self.assertEqual(seen["fileSrc"], "asset://localhost/%2Ftmp%2Fa%20b.png")
        self.assertFalse(seen["keyInBridge"])
        self.assertEqual(self.close_and_wait(shell), 0)

    def test_blocked_ipc_scheme_falls_back_to_message_post(self):
        shell, seen = self.run_page("bridge_fallback.html",
                                    headers=[("Content-Security-Policy", "connect-src 'self'")])
        self.assertEqual(seen["version"], ["ok", "1.0.0"])
        self.assertEqual(seen["refused"], ["error", "Command plugin:window|set_title not allowed by ACL"])
        self.assertEqual(seen["hostile"], ["error", seen["hostileExpected"]])
        self.assertFalse(seen["pwned"])
        self.assertTrue(seen["large"]["complete"])
        self.assertEqual(seen["large"]["count"], 3)
        self.assertTrue(seen["large"]["numbered"])
        self.assertEqual(seen["bytes"], ["ok", "KOLE-CRM"])
        self.assertEqual(self.close_and_wait(shell), 0)

    def test_posted_answers_keep_their_place_among_events_and_channel_messages(self):
        self.server.pages["events.js"] = fixture("events.js")
        shell, seen = self.run_page("bridge_post_order.html",
                                    headers=[("Content-Security-Policy", "connect-src 'self'")])
        rounds = seen["rounds"]
        self.assertEqual(seen["order"], [entry for i in range(rounds) for entry in ("event %d" % i, "answer %d" % i)])
        self.assertEqual(seen["answersByReply"], rounds, "each answer rode its message's reply")
        self.assertEqual(seen["streamBeforeAnswer"], 31, "30 messages and the end came before the answer")
        self.assertEqual(seen["held"], ["message late", "answer late"])
        self.assertEqual(seen["refused"], ["error", "Command plugin:window|set_title not allowed by ACL"])
        self.assertEqual(seen["large"], ["ok", {"pad": "x" * 20000}])
        self.assertEqual(self.close_and_wait(shell), 0)

    def test_a_wrong_invoke_key_gets_no_answer_and_one_line(self):
        shell, seen = self.run_page("bridge_wrong_key.html")
        # Refused at once as a failed load, so that the engine lets go of it; a message
        # with a wrong key is never answered.
        self.assertEqual(seen["forged"][0], "error", seen["forged"])
        self.assertEqual(seen["posted"], "pending")
        self.assertEqual(seen["genuine"], ["ok", "1.0.0"])
        self.assertEqual(self.close_and_wait(shell), 0)
        dropped = [line for line in shell.stderr().splitlines() if "wrong invoke key" in line]
        self.assertEqual(len(dropped), 2, shell.stderr())

    def test_an_ungranted_origin_is_refused_and_its_commands_never_run(self):
        other = FixtureServer()
        try:
            self.server.pages["index.html"] = fixture("navigate_away.html")
            other.pages["index.html"] = fixture("bridge_remote.html")
            shell = self.start_shell(frontend_url=self.server.url + "?to=" + other.url)
            self.assertEqual(self.report(), {"leaving": True})
            seen = other.report(timeout=60)
            self.assertEqual(seen["version"], ["error", "Command plugin:app|version not allowed by ACL"])
            self.assertEqual(seen["notify"], ["error", "Command plugin:notification|notify not allowed by ACL"])
            self.assertEqual(seen["stream"], ["error", "Command e2e_channel_stream not allowed by ACL"])
            self.assertFalse(seen["streamRan"])
            self.assertEqual(self.close_and_wait(shell), 0)
        finally:
            other.close()

    def test_channel_messages_arrive_complete_and_numbered(self):
        shell, seen = self.run_page("bridge_channel.html", timeout=120)
        for name, count, size in (("small", 50, 100), ("large", 20, 9000), ("raw", 10, 2000)):
            stream = seen[name]
            self.assertEqual(stream["answer"], ["ok", None], name)
            self.assertTrue(stream["complete"], name)
            self.assertEqual(stream["count"], count, name)
            self.assertEqual(sorted(stream["indexes"]), list(range(count + 1)), name)
            self.assertEqual(stream["endIndex"], count, name)
            self.assertEqual(set(stream["sizes"]), {size}, name)
            self.assertTrue(stream["numbered"], name)
        self.assertEqual(self.close_and_wait(shell), 0)

    def test_a_flood_of_calls_and_garbage_messages(self):
        shell, seen = self.run_page("bridge_load.html", timeout=180)
        self.assertEqual(seen["total"], 10000)
        self.assertEqual(seen["right"], 10000)
        self.assertEqual(seen["after"], ["ok", "KOLE-CRM"])
        self.assertEqual(self.close_and_wait(shell), 0)


if __name__ == "__main__":
    unittest.main()

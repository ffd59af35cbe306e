"""A proxy between a browser under test and the real services server, which passes every call through
unless told to fail the ones whose path matches: the browser tests' way of seeing what the console does
when the server answers 503 or the network drops a call."""

import http.client
import http.server
import json
import re
import socketserver
import threading
import urllib.parse


class Gate:
    """A proxy between the browser and the server that passes everything through unless told to fail the
    calls whose path matches: `fail(503, "requests/")` answers them 503, `fail("drop", ...)` closes their
    connection unanswered."""

    def __init__(self, upstream):
        self.upstream = urllib.parse.urlsplit(upstream)
        self.fault = None
        self.lock = threading.Lock()
        gate = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def handle_any(self):
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else None
                with gate.lock:
                    fault = gate.fault
                if fault and re.search(fault[1], self.path):
                    if fault[0] == "drop":
                        self.close_connection = True
                        self.connection.shutdown(2)
                        return
                    data = json.dumps({"error": "the server's database is unavailable; try again shortly"}).encode()
                    self.send_response(fault[0])
                    self.send_header("Content-Type", "application/json")
                    self.send_header("Content-Length", str(len(data)))
                    self.end_headers()
                    self.wfile.write(data)
                    return
                connection = http.client.HTTPConnection(gate.upstream.hostname, gate.upstream.port, timeout=30)
                headers = {k: v for k, v in self.headers.items() if k.lower() not in ("connection", "keep-alive")}
                connection.request(self.command, self.path, body=body, headers=headers)
                answer = connection.getresponse()
                data = answer.read()
                self.send_response(answer.status)
                for k, v in answer.getheaders():
                    if k.lower() not in ("transfer-encoding", "connection", "content-length", "keep-alive"):
                        self.send_header(k, v)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)
                connection.close()

            do_GET = do_POST = do_PUT = do_DELETE = handle_any

        class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
            daemon_threads = True

        self.server = Server(("127.0.0.1", 0), Handler)
        self.base = "http://127.0.0.1:%d" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def fail(self, how, path_pattern):
        with self.lock:
            self.fault = (how, path_pattern)

    def heal(self):
        with self.lock:
            self.fault = None

    def stop(self):
        self.server.shutdown()
        self.server.server_close()

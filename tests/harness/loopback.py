# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""This machine's own loopback address, for the servers that the tests start
and connect to on this machine alone: as its configuration names "localhost"
(/etc/hosts, through the resolver), never a literal address."""

import socket
import urllib.parse


def address():
    """The IPv4 address this machine's configuration gives "localhost";
    stops with a message where it gives none, or one that is not loopback."""
    try:
        found = socket.getaddrinfo("localhost", None, socket.AF_INET, socket.SOCK_STREAM)
    except OSError as error:
        raise SystemExit("this machine's configuration gives no IPv4 address for localhost "
                         "(/etc/hosts): %s" % error)
    for *_, (host, _) in found:
        if host.startswith("127."):
            return host
    raise SystemExit("this machine's configuration gives localhost no loopback address "
                     "(/etc/hosts): %s" % ", ".join(sorted({entry[4][0] for entry in found})))


def page_address(server):
    """Where a browser finds the root of an HTTP server that a test started
    on address() (its socketserver's bound host and port)."""
    host, port = server.server_address[:2]
    return urllib.parse.urlunsplit(("http", "%s:%d" % (host, port), "/", "", ""))

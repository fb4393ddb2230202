// SPDX-License-Identifier: GPL-3.0-or-later
/* A tiny X session manager (XSMP over ICE) for the log-off test.
 *
 * It listens on a local socket only, prints "listening <network id>" (the
 * value for SESSION_MANAGER), takes one client, and on the command "logoff"
 * read from standard input asks it to save itself for a shutdown with
 * interaction allowed, the way a desktop's log-off does. Everything the
 * client answers is printed, one event a line:
 *   registered, interact-request, interact-done cancel=0|1,
 *   save-yourself-done success=0|1, shutdown-cancelled, connection-closed
 * A client that cancels gets ShutdownCancelled after its SaveYourselfDone,
 * as XSMP prescribes. End of standard input ends the session manager.
 */
/* NOLINTNEXTLINE(bugprone-reserved-identifier): the POSIX feature-test macro */
#define _POSIX_C_SOURCE 200809L
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <poll.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Exported by libICE (its transport layer); desktop session managers use it
 * to keep the session manager off the network. */
/* NOLINTNEXTLINE(bugprone-reserved-identifier): the name libICE exports */
extern int _IceTransNoListen(const char* protocol);

// Set by newClient once the session protocol is set up, and NULL while nobody is connected. A
// second client is refused while it is set.
static SmsConn client;
// The ICE connection below client. main sets it after the handshake, at another moment than
// client, so it can be set while client is still NULL.
static IceConn clientIce;
// Carries the answer of interactDone over to saveYourselfDone, the earliest point where the
// shutdown may be called off.
static int cancelled;

static void say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    putchar('\n');
    // Standard output to a pipe is block buffered, so without the flush a test waiting for an
    // event line would not see it.
    fflush(stdout);
}

static Status registerClient(SmsConn conn, SmPointer data, char* previousId) {
    (void)data;
    // The callback owns previousId. It is NULL for a client without an earlier session, which free
    // accepts.
    free(previousId);
    char* id = SmsGenerateClientID(conn);
    SmsRegisterClientReply(conn, id ? id : (char*)"viktoriks-test-client");
    free(id);
    say("registered");
    return 1;
}

static void interactRequest(SmsConn conn, SmPointer data, int dialogType) {
    (void)data;
    (void)dialogType;
    say("interact-request");
    // Permission is given at once: with a single client there is no queue of others waiting to
    // interact.
    SmsInteract(conn);
}

static void interactDone(SmsConn conn, SmPointer data, Bool cancelShutdown) {
    (void)conn;
    (void)data;
    say("interact-done cancel=%d", cancelShutdown ? 1 : 0);
    // The cancel is noted here and nothing is sent: ShutdownCancelled has to wait until the client
    // has reported its save as done.
    if (cancelShutdown) cancelled = 1;
}

// A save that the client asks for itself is dropped without an answer. Saves start from the
// "logoff" command alone.
static void saveYourselfRequest(SmsConn conn, SmPointer data, int saveType, Bool shutdown,
                                int interactStyle, Bool fast, Bool global) {
    (void)conn, (void)data, (void)saveType, (void)shutdown, (void)interactStyle, (void)fast,
        (void)global;
}

static void saveYourselfPhase2Request(SmsConn conn, SmPointer data) {
    (void)data;
    // Phase 2 normally waits until the other clients have finished phase 1. Here there are none,
    // so it is granted directly.
    SmsSaveYourselfPhase2(conn);
}

static void saveYourselfDone(SmsConn conn, SmPointer data, Bool success) {
    (void)data;
    say("save-yourself-done success=%d", success ? 1 : 0);
    if (cancelled) {
        // Reset before the reply, so that the next "logoff" does not inherit this cancel.
        cancelled = 0;
        SmsShutdownCancelled(conn);
        say("shutdown-cancelled");
    }
}

// Ends the session from either side: called from closeConnection when the client says goodbye, and
// from main when the connection breaks. The session layer goes before the ICE connection it runs
// on. With shutdown negotiation off, IceCloseConnection does not wait for the peer's consent.
// Clearing both pointers makes room for the next client.
static void dropClient(void) {
    SmsCleanUp(client);
    IceSetShutdownNegotiation(clientIce, False);
    IceCloseConnection(clientIce);
    client = NULL;
    clientIce = NULL;
    say("connection-closed");
}

static void closeConnection(SmsConn conn, SmPointer data, int count, char** reasons) {
    (void)conn;
    (void)data;
    SmFreeReasons(count, reasons);
    dropClient();
}

// The callback owns the array and each property in it. Nothing is stored, which is why
// getProperties answers with an empty list.
static void setProperties(SmsConn conn, SmPointer data, int count, SmProp** properties) {
    (void)conn;
    (void)data;
    for (int i = 0; i < count; ++i)
        SmFreeProperty(properties[i]);
    free(properties);
}

static void deleteProperties(SmsConn conn, SmPointer data, int count, char** names) {
    (void)conn;
    (void)data;
    for (int i = 0; i < count; ++i)
        free(names[i]);
    free(names);
}

static void getProperties(SmsConn conn, SmPointer data) {
    (void)data;
    SmsReturnProperties(conn, 0, NULL);
}

static Status newClient(SmsConn conn, SmPointer data, unsigned long* mask, SmsCallbacks* callbacks,
                        char** failureReason) {
    (void)data;
    if (client) {
        *failureReason = strdup("one client only");
        return 0;
    }
    client = conn;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
            SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
            SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    callbacks->register_client.callback = registerClient;
    callbacks->interact_request.callback = interactRequest;
    callbacks->interact_done.callback = interactDone;
    callbacks->save_yourself_request.callback = saveYourselfRequest;
    callbacks->save_yourself_phase2_request.callback = saveYourselfPhase2Request;
    callbacks->save_yourself_done.callback = saveYourselfDone;
    callbacks->close_connection.callback = closeConnection;
    callbacks->set_properties.callback = setProperties;
    callbacks->delete_properties.callback = deleteProperties;
    callbacks->get_properties.callback = getProperties;
    return 1;
}

/* Only local connections reach the socket: no authentication beyond that. */
static Bool anyLocalHost(char* hostname) {
    (void)hostname;
    return True;
}

int main(void) {
    char error[256];
    // Has to come before IceListenForConnections, which opens a listener for each transport still
    // allowed.
    _IceTransNoListen("tcp");
    if (!SmsInitialize("viktoriks-test-sm", "1.0", newClient, NULL, anyLocalHost, sizeof error,
                       error)) {
        fprintf(stderr, "SmsInitialize: %s\n", error);
        return 1;
    }
    int count = 0;
    IceListenObj* listeners = NULL;
    if (!IceListenForConnections(&count, &listeners, sizeof error, error) || count == 0) {
        fprintf(stderr, "IceListenForConnections: %s\n", error);
        return 1;
    }
    for (int i = 0; i < count; ++i)
        IceSetHostBasedAuthProc(listeners[i], anyLocalHost);
    char* ids = IceComposeNetworkIdList(count, listeners);
    say("listening %s", ids);
    free(ids);

    char line[64];
    for (;;) {
        // Slot 0 is standard input, the listeners follow from slot 1, and the client comes last.
        // The bound n < 15 keeps one slot free for it.
        struct pollfd fds[16];
        int n = 0;
        fds[n++] = (struct pollfd){.fd = STDIN_FILENO, .events = POLLIN};
        for (int i = 0; i < count && n < 15; ++i)
            fds[n++] =
                (struct pollfd){.fd = IceGetListenConnectionNumber(listeners[i]), .events = POLLIN};
        // Taken before the wait: a connection accepted later in this round is not in fds, and its
        // slot must not be looked at.
        IceConn polled = clientIce;
        const int clientSlot = n;
        if (polled) fds[n++] = (struct pollfd){.fd = IceConnectionNumber(polled), .events = POLLIN};
        if (poll(fds, (nfds_t)n, -1) < 0) continue;

        if (fds[0].revents) {
            if (!fgets(line, sizeof line, stdin)) break;
            if (strcmp(line, "logoff\n") == 0) {
                if (client) {
                    SmsSaveYourself(client, SmSaveBoth, True, SmInteractStyleAny, False);
                    say("save-yourself-sent");
                } else {
                    say("no-client");
                }
            }
        }
        for (int i = 0; i < count; ++i) {
            if (!fds[1 + i].revents) continue;
            IceAcceptStatus accepted = IceAcceptFailure;
            IceConn ice = IceAcceptConnection(listeners[i], &accepted);
            if (!ice) continue;
            IceConnectStatus status = IceConnectPending;
            // The handshake is driven to its end here. After an I/O error the status is still
            // pending, so the connection is closed below, as is a second one while clientIce is
            // set.
            while ((status = IceConnectionStatus(ice)) == IceConnectPending)
                if (IceProcessMessages(ice, NULL, NULL) == IceProcessMessagesIOError) break;
            if (status == IceConnectAccepted && !clientIce)
                clientIce = ice;
            else
                IceCloseConnection(ice);
        }
        if (polled && polled == clientIce && fds[clientSlot].revents &&
            IceProcessMessages(polled, NULL, NULL) == IceProcessMessagesIOError) {
            // Without client the connection broke before the session protocol was set up, so there
            // is no session layer to clean up.
            if (client) {
                dropClient();
            } else {
                IceCloseConnection(clientIce);
                clientIce = NULL;
            }
        }
    }
    IceFreeListenObjs(count, listeners);
    return 0;
}

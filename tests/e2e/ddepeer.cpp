// A DDE peer for the tests: a client that asks a service one transaction and prints the
// answer, or a server that answers a few topics and records what it is sent.
//
//   ddepeer request SERVICE TOPIC [ITEM]      prints "answer <text>"; exit 1 on failure
//   ddepeer execute SERVICE TOPIC DATA
//   ddepeer poke SERVICE TOPIC ITEM DATA
//   ddepeer exists SERVICE                    exit 0 when the service answers
//   ddepeer serve SERVICE FOLDER              serves until FOLDER\stop.txt exists:
//     request ANSWER (any item)   "answer of <item>"
//     request SILENT              never answers (the transaction is blocked)
//     request WWW_*               a web browser: appends "<topic> <item>" to FOLDER\record.txt;
//                                 WWW_GetWindowInfo answers "\"http://page.example/now\",\"Page Now\""
//     poke/execute any topic      appends "<topic> <item> <data>" to FOLDER\record.txt
//   and writes FOLDER\ready.txt once the name is registered.
#include <windows.h>
#include <ddeml.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

DWORD instance = 0;
HSZ served = nullptr;
std::string folder;

std::string hsz_text(HSZ handle) {
  char text[1024] = "";
  if (handle) DdeQueryStringA(instance, handle, text, sizeof text, CP_WINANSI);
  return text;
}

std::string data_text(HDDEDATA data) {
  std::string text;
  DWORD size = 0;
  const BYTE* bytes = data ? DdeAccessData(data, &size) : nullptr;
  if (bytes) {
    size_t n = 0;
    while (n < size && bytes[n]) n++;
    text.assign(reinterpret_cast<const char*>(bytes), n);
    DdeUnaccessData(data);
  }
  return text;
}

void record(const std::string& line) {
  FILE* f = fopen((folder + "\\record.txt").c_str(), "ab");
  if (!f) return;
  fprintf(f, "%s\n", line.c_str());
  fclose(f);
}

HDDEDATA CALLBACK callback(UINT type, UINT format, HCONV, HSZ topic, HSZ item, HDDEDATA data,
                           ULONG_PTR, ULONG_PTR) {
  switch (type) {
    case XTYP_CONNECT:
      return reinterpret_cast<HDDEDATA>(
          static_cast<UINT_PTR>(served && !DdeCmpStringHandles(item, served)));
    case XTYP_WILDCONNECT: {
      // A connect without a topic (or without a service): the topics of this server.
      if (!served || (item && DdeCmpStringHandles(item, served))) return nullptr;
      HSZ answer_topic = DdeCreateStringHandleA(instance, "ANSWER", CP_WINANSI);
      HSZPAIR pairs[2] = {{served, answer_topic}, {nullptr, nullptr}};
      return DdeCreateDataHandle(instance, reinterpret_cast<BYTE*>(pairs), sizeof pairs, 0,
                                 nullptr, CF_TEXT, 0);
    }
    case XTYP_REQUEST: {
      if (format != CF_TEXT) return nullptr;
      std::string t = hsz_text(topic);
      if (!lstrcmpiA(t.c_str(), "SILENT")) return CBR_BLOCK;
      std::string answer = "answer of " + hsz_text(item);
      if (!_strnicmp(t.c_str(), "WWW_", 4)) {
        record(t + " " + hsz_text(item));
        answer = !lstrcmpiA(t.c_str(), "WWW_GetWindowInfo")
                     ? "\"http://page.example/now\",\"Page Now\""
                     : "0x1";
      }
      return DdeCreateDataHandle(instance, reinterpret_cast<BYTE*>(&answer[0]),
                                 static_cast<DWORD>(answer.size() + 1), 0, item, CF_TEXT, 0);
    }
    case XTYP_POKE:
    case XTYP_EXECUTE:
      record(hsz_text(topic) + " " + hsz_text(item) + " " + data_text(data));
      return reinterpret_cast<HDDEDATA>(DDE_FACK);
    default:
      return nullptr;
  }
}

HCONV connect(const char* service, const char* topic) {
  HSZ s = DdeCreateStringHandleA(instance, service, CP_WINANSI);
  HSZ t = topic ? DdeCreateStringHandleA(instance, topic, CP_WINANSI) : nullptr;
  HCONV c = DdeConnect(instance, s, t, nullptr);
  DdeFreeStringHandle(instance, s);
  if (t) DdeFreeStringHandle(instance, t);
  return c;
}

int serve(const char* service) {
  HSZ name = DdeCreateStringHandleA(instance, service, CP_WINANSI);
  served = name;
  if (!DdeNameService(instance, name, nullptr, DNS_REGISTER)) return 1;
  FILE* f = fopen((folder + "\\ready.txt").c_str(), "wb");
  if (f) fclose(f);
  std::string stop = folder + "\\stop.txt";
  SetTimer(nullptr, 0, 100, nullptr);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER && GetFileAttributesA(stop.c_str()) != INVALID_FILE_ATTRIBUTES)
      break;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  DdeNameService(instance, name, nullptr, DNS_UNREGISTER);
  DdeFreeStringHandle(instance, name);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::string verb = argv[1];
  DWORD flags = verb == "serve" ? APPCLASS_STANDARD : APPCMD_CLIENTONLY;
  if (DdeInitializeA(&instance, callback, flags, 0) != DMLERR_NO_ERROR) return 3;
  int code = 1;
  if (verb == "serve" && argc >= 4) {
    folder = argv[3];
    code = serve(argv[2]);
  } else if (verb == "exists") {
    HCONV c = connect(argv[2], nullptr);
    code = c ? 0 : 1;
    if (c) DdeDisconnect(c);
  } else if (argc >= 4) {
    HCONV c = connect(argv[2], argv[3]);
    if (!c) {
      fprintf(stderr, "ddepeer: no conversation with %s|%s\n", argv[2], argv[3]);
      DdeUninitialize(instance);
      return 1;
    }
    if (verb == "request") {
      HSZ item = DdeCreateStringHandleA(instance, argc >= 5 ? argv[4] : "ITEM", CP_WINANSI);
      HDDEDATA result = DdeClientTransaction(nullptr, 0, c, item, CF_TEXT, XTYP_REQUEST, 20000,
                                             nullptr);
      if (result) {
        printf("answer %s\n", data_text(result).c_str());
        DdeFreeDataHandle(result);
        code = 0;
      } else {
        fprintf(stderr, "ddepeer: request failed (%u)\n", DdeGetLastError(instance));
      }
      DdeFreeStringHandle(instance, item);
    } else if ((verb == "execute" && argc >= 5) || (verb == "poke" && argc >= 6)) {
      const char* text = verb == "execute" ? argv[4] : argv[5];
      HSZ item = verb == "poke" ? DdeCreateStringHandleA(instance, argv[4], CP_WINANSI) : nullptr;
      HDDEDATA result = DdeClientTransaction(
          reinterpret_cast<BYTE*>(const_cast<char*>(text)), static_cast<DWORD>(strlen(text) + 1),
          c, item, CF_TEXT, verb == "execute" ? XTYP_EXECUTE : XTYP_POKE, 20000, nullptr);
      code = result ? 0 : 1;
      if (!result) fprintf(stderr, "ddepeer: %s failed (%u)\n", verb.c_str(), DdeGetLastError(instance));
      if (item) DdeFreeStringHandle(instance, item);
    }
    DdeDisconnect(c);
  }
  fflush(stdout);
  DdeUninitialize(instance);
  return code;
}

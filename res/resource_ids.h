// Resource ids shared by the templates in res/ and the code that uses them.
#pragma once

// Password dialog: an IPP printer wants credentials.
#define IDD_PASSWORD 393
#define IDC_PASS_ICON 394
#define IDC_PASS_EXPLANATION 395
#define IDC_PASS_NAME_LABEL 396
#define IDC_PASS_NAME 397
#define IDC_PASS_WORD_LABEL 398
#define IDC_PASS_WORD 399

// Retry prompt after a failed transmission.
#define IDD_RETRY_PROMPT 400
#define IDC_PROMPT_RETRY 401
#define IDC_PROMPT_TEXT 402
#define IDC_PROMPT_ICON 403

// Japanese master texts of the messages (500 to 555). The retry prompt
// picks its text by these numbers; the start-up failure reads 508 and 509.
#define IDS_MASTER_FIRST 500
#define IDS_MASTER_NO_TCPIP 508
#define IDS_MASTER_WINSOCK_VERSION 509
#define IDS_MASTER_LPR_RETRY 512
#define IDS_MASTER_LPR_QUEUE_ERR 515
#define IDS_MASTER_IPP_RETRY 516
#define IDS_MASTER_IPP_TIMEOUT 519
#define IDS_MASTER_LAST 555

// Printer search and its broadcast address settings.
#define IDB_ADDRESS_DOTS 104
#define IDD_SEARCH 257
#define IDC_SEARCH_EXPLANATION 258
#define IDC_SEARCH_LIST 259
#define IDC_SEARCH_SETTINGS 260
#define IDC_SEARCH_AGAIN 261
#define IDD_BROADCAST 262
#define IDC_BROADCAST_EXPLANATION 263
#define IDC_BROADCAST_PICTURE 264
#define IDC_BROADCAST_BYTE1 265
#define IDC_BROADCAST_BYTE2 266
#define IDC_BROADCAST_BYTE3 267
#define IDC_BROADCAST_BYTE4 268
#define IDC_BROADCAST_ADD 269
#define IDC_BROADCAST_LIST 270
#define IDC_BROADCAST_DELETE 271
#define IDC_BROADCAST_SEPARATOR 272

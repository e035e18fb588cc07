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

// Add Port wizard: pictures, frame and pages.
#define IDB_WIZARD_TYPE 100
#define IDB_WIZARD_LPR 101
#define IDB_WIZARD_NETWORK 102
#define IDB_WIZARD_LETTER 103

#define IDD_WIZARD 200
#define IDC_WIZ_NEXT 201
#define IDC_WIZ_BACK 202
#define IDC_WIZ_PICTURE 203
#define IDC_WIZ_SEPARATOR 204

#define IDD_PAGE_TYPE 205
#define IDC_TYPE_EXPLANATION 206
#define IDC_TYPE_LPR 207
#define IDC_TYPE_IPP 208
#define IDC_TYPE_RAW 209
#define IDC_TYPE_EMAIL 210

#define IDD_PAGE_NAME 211
#define IDC_NAME_EXPLANATION 212
#define IDC_NAME_LABEL 213
#define IDC_NAME_FIELD 214

#define IDD_PAGE_CONNECTION 215
#define IDC_CONN_EXPLANATION 216
#define IDC_CONN_MODEM 217
#define IDC_CONN_LAN 218

#define IDD_PAGE_LPR 242
#define IDC_LPR_EXPLANATION 243
#define IDC_LPR_HOST_LABEL 244
#define IDC_HOST_FIELD 245
#define IDC_LPR_QUEUE_LABEL 246
#define IDC_LPR_QUEUE 247
#define IDC_LPR_SEARCH 248

#define IDD_PAGE_LPR_FINISH 249
#define IDC_LPRF_EXPLANATION 250
#define IDC_LPRF_HOST_LABEL 251
#define IDC_LPRF_HOST 252
#define IDC_LPRF_QUEUE_LABEL 253
#define IDC_LPRF_QUEUE 254
#define IDC_LPRF_NAME_LABEL 255
#define IDC_LPRF_NAME 256

#define IDD_PAGE_RAW 324
#define IDC_RAW_EXPLANATION 325
#define IDC_RAW_HOST_LABEL 326
#define IDC_RAW_SEARCH 327
#define IDD_PAGE_RAW_FINISH 328
#define IDC_RAWF_NAME_LABEL 329

// IPP pages of the wizard: proxy, printer URL with its connection test,
// finish. The busy icon's ten frames are 106 to 115, shown in turn.
#define IDI_TEST_BUSY_FIRST 106
#define IDI_TEST_BUSY_FRAMES 10
#define IDD_PAGE_IPP_PROXY 219
#define IDC_PROXY_EXPLANATION 220
#define IDC_PROXY_NO 221
#define IDC_PROXY_GROUP 222
#define IDC_PROXY_YES 223
#define IDC_PROXY_ADDRESS_LABEL 224
#define IDC_PROXY_ADDRESS 225
#define IDC_PROXY_PORT_LABEL 226
#define IDC_PROXY_PORT 227
#define IDD_PAGE_IPP_URL 228
#define IDC_URL_EXPLANATION 229
#define IDC_URL_LABEL 230
#define IDC_URL_FIELD 231
#define IDC_URL_BUSY_ICON 232
#define IDC_URL_BUSY_TEXT 233
#define IDD_PAGE_IPP_FINISH 234
#define IDC_IPPF_EXPLANATION 235
#define IDC_IPPF_URL_LABEL 236
#define IDC_IPPF_NAME_LABEL 237
#define IDC_IPPF_PRINTER_LABEL 238
#define IDC_IPPF_URL 239
#define IDC_IPPF_NAME 240
#define IDC_IPPF_PRINTER 241
// The proxy page's explanation when the message file has none.
#define IDS_PROXY_ENABLED_TEXT 602
#define IDS_PROXY_DISABLED_TEXT 603

// Stands in the wizard for the kinds whose pages this build has not got.
#define IDD_PAGE_UNAVAILABLE 610
#define IDC_UNAVAILABLE_TEXT 611
// Built-in texts for what the dialog text file may lack.
#define IDS_WIZARD_FINISH 600
#define IDS_WIZARD_TYPES_NO_MAIL 601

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

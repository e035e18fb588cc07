#include "ipp/ipp_response.h"

#include "ipp/ipp_decoding.h"
#include "ipp/ipp_text.h"

void DecodeIppResponse(Port* port, const uint8_t* message, uint32_t length,
                       uint32_t* acceptingJobs) {
  IppSettings* ipp = port->ipp;
  IppResponseResult result = {};
  result.errorKind = port->ErrorKind;
  result.printerStatus = port->printerStatus;
  result.stateFlags = ipp->StateFlags;
  result.jobId = ipp->JobId;
  result.acceptingJobs = *acceptingJobs;
  result.makeAndModel = ipp->MakeAndModel;
  result.makeAndModelCapacity = ipp->MakeAndModel ? kMakeAndModelSize : 0;
  DecodeIppResponse(&result, message, length, Utf8ToLocal);
  port->ErrorKind = result.errorKind;
  port->printerStatus = result.printerStatus;
  ipp->StateFlags = result.stateFlags;
  ipp->JobId = result.jobId;
  *acceptingJobs = result.acceptingJobs;
}

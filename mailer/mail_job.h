// One run of the mail sender: the spool file and job description file
// named on the command line become one mail (or its parts) at the port's
// SMTP server. After a success both files are removed; after a failure
// both stay for the user to send again.
#pragma once

// Returns the exit code the monitor reads (see exit_codes.h).
int SendMailJob(const char* commandLine);

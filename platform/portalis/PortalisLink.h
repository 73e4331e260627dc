#pragma once

// The nine driver-link functions the card library resolves by name. The card
// library declares its own function-pointer types and never includes this
// header; it is here for the simulated card itself and for its own tests.

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

int TQ_OpenDriver(unsigned short device);
int TQ_GetCardsNo(unsigned short* a, unsigned short* b, int magic);
int TQ_CloseDriver(void);
int TQ_CmdSend(const void* cmd10, int timeout);
int TQ_CmdRecv(void* reply10, int timeout);
int TQ_BufSend(const void* block, int length);
int TQ_BufRecv(void* block, int length);
int TQ_DeviceIoControl(unsigned channel, void* in, unsigned inSize, void* out, unsigned outSize,
                       unsigned* returned);
int TQ_SendComCmd(int port, unsigned char command, const void* data, int length, void* reply,
                  int replySize);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

// A driver file stand-in: a DLL whose only content that matters is its version
// resource. The setup copies it to the paths the services keys name.
extern "C" __declspec(dllexport) int VeldraneWineDriverStub() { return 0; }
